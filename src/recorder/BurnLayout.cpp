/*
 * Turns a burn plan into the recorder's audio session and fills a CD-TEXT object.
 * createAudioSession walks the rows in order, opening a track whenever the track number changes
 * and closing the previous one from its start and the frames summed so far; setCDText copies the
 * lead-in items, then the opened set's packs if there are any.
 */
#include "BurnLayout.h"

#include <string>

#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"

KitRef<disckit::ICDSession> BurnLayout::createAudioSession(const BurnPlan& plan)
{
    KitRef<disckit::ICDSession> session(disckit::Library::CreateCDSession());
    session->SetSessionType(disckit::SessionTypeAudio);
    session->SetMCN(plan.mcn.toRawUTF8());
    auto* tracks = session->GetTracks();

    KitRef<disckit::ICDTrack> track;
    int frames = 0;
    int previousTrack = 0;
    // A track's last frame is its start plus its frames minus one: start 0 with 1000 frames ends
    // at 999, for index 1 and the track alike.
    const auto finishTrack = [&] {
        if (! track)
            return;
        const int last = track->GetStart() + frames - 1;
        track->SetIndex1End(last);
        track->SetEnd(last);
        tracks->Add(track.get());
        track.reset();
    };

    const int n = plan.rows.size();
    for (int i = 0; i < n; ++i)
    {
        const auto& row = *plan.rows.getReference(i);
        // A row starting at 200 frames gives address 50; one at 150 gives 0.
        const int lba = row.start.getTimeInFrames() - 150;
        if (row.track != previousTrack)
        {
            finishTrack();
            track.reset(disckit::Library::CreateCDTrack());
            track->SetTrackType(disckit::TrackTypeAudio);
            // Track 1 starts at 0 and takes the plan's pregap ISRC instead of its row's.
            if (row.track == 1)
            {
                track->SetStart(0);
                track->SetISRC(plan.pregapIsrc.toRawUTF8());
            }
            else
            {
                track->SetStart(lba);
                track->SetISRC(row.isrc.toRawUTF8());
            }
            frames = 0;
        }
        if (row.index == 1)
            track->SetIndex1Start(lba);
        // Every row of the track adds its length and index offset; a padded last row adds one more
        // frame.
        frames += row.length.getTimeInFrames() + row.indexOffset;
        if (i == n - 1 && plan.lastRowPadded)
            frames += 1;
        if (row.index >= 2)
            track->GetIndexes()->Add(lba - track->GetIndex1Start());
        previousTrack = row.track;
    }
    finishTrack();
    return session;
}

void BurnLayout::setCDText(disckit::ICDText& text, const BurnPlan& plan)
{
    // Items first, then the packs over them when an opened set supplied any.
    text.SetCodePage(1);
    text.SetLanguage(plan.language);
    for (const auto& [key, value] : plan.cdTextItems)
        text.SetItem(key.first, key.second, value.c_str());
    // An opened set's packs go onto the disc as they are.
    if (! plan.cdTextPacks.empty())
        text.SetPacks(plan.cdTextPacks.data(), (int) plan.cdTextPacks.size());
}
