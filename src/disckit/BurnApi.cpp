/*
 * Builds, once, the table of libburn's own functions that BurnApi::system returns. The
 * function-local static is initialized on the first call, once even with concurrent callers under
 * C++11 rules, and lives until the program ends, so every caller shares one table. Most entries
 * take the libburn function directly. The lambdas adapt where the table's signature differs from
 * libburn's: they cast away const on string and catalogue pointers that libburn declares
 * non-const, and turn burn_track_set_source's result into int.
 */
#include "BurnApi.h"

namespace disckit
{
const BurnApi& BurnApi::system()
{
    // The lambda runs only while the static is first initialized; later calls return the same
    // object.
    static const BurnApi api = [] {
        using namespace burn;
        BurnApi a;
        a.initialize = burn_initialize;
        a.msgs_set_severities = [](const char* q, const char* p, const char* prefix) {
            return burn_msgs_set_severities(const_cast<char*>(q), const_cast<char*>(p), const_cast<char*>(prefix));
        };
        a.msgs_obtain = [](const char* min, int* code, char* text, int* os, char* sev) {
            return burn_msgs_obtain(const_cast<char*>(min), code, text, os, sev);
        };
        a.drive_scan_and_grab = [](burn_drive_info** info, const char* adr, int load) {
            return burn_drive_scan_and_grab(info, const_cast<char*>(adr), load);
        };
        a.drive_info_free = burn_drive_info_free;
        a.drive_release = burn_drive_release;
        a.drive_grab = burn_drive_grab;
        a.drive_get_drive_role = burn_drive_get_drive_role;
        a.drive_get_status = burn_drive_get_status;
        a.drive_cancel = burn_drive_cancel;
        a.drive_wrote_well = burn_drive_wrote_well;
        a.drive_set_speed = burn_drive_set_speed;
        a.drive_get_write_speed = burn_drive_get_write_speed;
        a.drive_get_read_speed = burn_drive_get_read_speed;
        a.disc_get_status = burn_disc_get_status;
        a.disc_get_profile = burn_disc_get_profile;
        a.disc_erasable = burn_disc_erasable;
        a.disc_available_space = burn_disc_available_space;
        a.disc_track_lba_nwa = burn_disc_track_lba_nwa;
        a.disc_erase = burn_disc_erase;
        a.disc_create = burn_disc_create;
        a.disc_free = burn_disc_free;
        a.disc_add_session = burn_disc_add_session;
        a.session_create = burn_session_create;
        a.session_free = burn_session_free;
        a.session_add_track = burn_session_add_track;
        a.track_create = burn_track_create;
        a.track_free = burn_track_free;
        a.track_define_data = burn_track_define_data;
        // burn_track_set_source returns an enumeration, while the table's entry returns int.
        a.track_set_source = [](burn_track* t, burn_source* s) { return (int) burn_track_set_source(t, s); };
        a.source_free = burn_source_free;
        a.track_set_isrc_string = burn_track_set_isrc_string;
        a.track_set_index = burn_track_set_index;
        a.track_set_pregap_size = burn_track_set_pregap_size;
        a.write_opts_new = burn_write_opts_new;
        a.write_opts_free = burn_write_opts_free;
        a.write_opts_set_write_type = burn_write_opts_set_write_type;
        a.write_opts_set_simulate = burn_write_opts_set_simulate;
        a.write_opts_set_underrun_proof = burn_write_opts_set_underrun_proof;
        a.write_opts_set_multi = burn_write_opts_set_multi;
        // Returns nothing, matching the table's void entry.
        a.write_opts_set_mediacatalog = [](burn_write_opts* o, const unsigned char* mcn) {
            burn_write_opts_set_mediacatalog(o, const_cast<unsigned char*>(mcn));
        };
        a.write_opts_set_has_mediacatalog = burn_write_opts_set_has_mediacatalog;
        a.write_opts_set_leadin_text = burn_write_opts_set_leadin_text;
        a.precheck_write = burn_precheck_write;
        a.disc_write = burn_disc_write;
        return a;
    }();
    return api;
}
} // namespace disckit
