/*
 * Owns one track list from construction to destruction; GetTracks lends it without AddRef.
 */
#include "CDSession.h"

#include "CDTrackList.h"

namespace disckit
{
CDSession::CDSession() : tracks(new CDTrackList()) {}

CDSession::~CDSession() { tracks->Release(); }

ICDTrackList* CDSession::GetTracks() { return tracks; }
} // namespace disckit
