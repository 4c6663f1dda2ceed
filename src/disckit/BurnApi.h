/*
 * Declares the table of libburn calls as std::function members, so a job runs the same code
 * against libburn itself or against a replacement table. The aliases shorten libburn's struct
 * names from the burn namespace. The members follow libburn's signatures, except that strings come
 * as const char pointers and track_set_source returns int. BurnApi.cpp fills every member from
 * libburn.
 */
#pragma once

#include <functional>

#include <libburn/libburn.h>

namespace disckit
{
// The libburn calls the real-drive back end makes, as a table of functions.
// `BurnApi::system()` holds libburn's own; a test puts a recording fake in
// its place to check the calls of a job without a drive.
struct BurnApi
{
    using drive = burn::burn_drive;
    using disc = burn::burn_disc;
    using session = burn::burn_session;
    using track = burn::burn_track;
    using source = burn::burn_source;
    using opts = burn::burn_write_opts;

    // Library start-up and the message queue: severities to set, and messages obtained from a
    // minimum severity with code, text, OS error and severity returned through the pointers.
    std::function<int()> initialize;
    std::function<int(const char*, const char*, const char*)> msgs_set_severities;
    std::function<int(const char*, int*, char*, int*, char*)> msgs_obtain;

    // Drive access: scanning and grabbing by address with a load flag, freeing the scan result,
    // release and grab, role, status with progress, cancelling, the write verdict and speeds.
    std::function<int(burn::burn_drive_info**, const char*, int)> drive_scan_and_grab;
    std::function<void(burn::burn_drive_info*)> drive_info_free;
    std::function<void(drive*, int)> drive_release;
    std::function<int(drive*, int)> drive_grab;
    std::function<int(drive*)> drive_get_drive_role;
    std::function<burn::burn_drive_status(drive*, burn::burn_progress*)> drive_get_status;
    std::function<void(drive*)> drive_cancel;
    std::function<int(drive*)> drive_wrote_well;
    std::function<void(drive*, int, int)> drive_set_speed;
    std::function<int(drive*)> drive_get_write_speed;
    std::function<int(drive*)> drive_get_read_speed;

    // Reading the medium: status, profile number and name, erasability, free space as off_t, and a
    // track's start and next writable address; then erasing.
    std::function<burn::burn_disc_status(drive*)> disc_get_status;
    std::function<int(drive*, int*, char*)> disc_get_profile;
    std::function<int(drive*)> disc_erasable;
    std::function<off_t(drive*, opts*)> disc_available_space;
    std::function<int(drive*, opts*, int, int*, int*)> disc_track_lba_nwa;
    std::function<void(drive*, int)> disc_erase;

    // The disc, session and track tree built for a write, each with a create and a free; adding a
    // session or track returns int and takes a position.
    std::function<disc*()> disc_create;
    std::function<void(disc*)> disc_free;
    std::function<int(disc*, session*, unsigned int)> disc_add_session;
    std::function<session*()> session_create;
    std::function<void(session*)> session_free;
    std::function<int(session*, track*, unsigned int)> session_add_track;
    std::function<track*()> track_create;
    std::function<void(track*)> track_free;
    std::function<void(track*, int, int, int, int)> track_define_data;
    std::function<int(track*, source*)> track_set_source;
    std::function<void(source*)> source_free;
    std::function<int(track*, char*, int)> track_set_isrc_string;
    std::function<int(track*, int, unsigned int, int)> track_set_index;
    std::function<int(track*, int, int)> track_set_pregap_size;

    // Write options are made per drive and set one by one; the precheck and the write itself take
    // the options and the disc.
    std::function<opts*(drive*)> write_opts_new;
    std::function<void(opts*)> write_opts_free;
    std::function<int(opts*, burn::burn_write_types, int)> write_opts_set_write_type;
    std::function<int(opts*, int)> write_opts_set_simulate;
    std::function<int(opts*, int)> write_opts_set_underrun_proof;
    std::function<void(opts*, int)> write_opts_set_multi;
    std::function<void(opts*, const unsigned char*)> write_opts_set_mediacatalog;
    std::function<void(opts*, int)> write_opts_set_has_mediacatalog;
    std::function<int(opts*, unsigned char*, int, int)> write_opts_set_leadin_text;
    std::function<int(opts*, disc*, char*, int)> precheck_write;
    std::function<void(opts*, disc*)> disc_write;

    // libburn's own functions.
    static const BurnApi& system();
};
} // namespace disckit
