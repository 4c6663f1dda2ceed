#include "BurnLayout.h"

#include <string>

#include "disckit/ICDIndexList.h"
#include "disckit/ICDSession.h"
#include "disckit/ICDText.h"
#include "disckit/ICDTrack.h"
#include "disckit/ICDTrackList.h"
#include "disckit/KitTypes.h"
#include "disckit/Library.h"

namespace
{
std::u16string toUTF16(const juce::String& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.toUTF16().getAddress()));
}
}

KitRef<disckit::ICDSession> BurnLayout::createAudioSession(const BurnPlan& plan)
{
    KitRef<disckit::ICDSession> session(disckit::Library::CreateCDSession());
    session->SetSessionType(disckit::SessionTypeAudio);
    session->SetMCN(plan.mcn.toRawUTF8());
    auto* tracks = session->GetTracks();

    KitRef<disckit::ICDTrack> track;
    int frames = 0;
    int previousTrack = 0;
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
        const int lba = row.start.getTimeInFrames() - 150;
        if (row.track != previousTrack)
        {
            finishTrack();
            track.reset(disckit::Library::CreateCDTrack());
            track->SetTrackType(disckit::TrackTypeAudio);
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
    const auto set = [&text](int pack, int track, const juce::String& value) {
        text.SetItem(pack, track, toUTF16(value).c_str());
    };
    text.SetCodePage(1);
    text.SetLanguage(plan.language);

    int counter = 1;
    int previousTrack = 0;
    for (const auto& item : plan.rows)
    {
        const auto& row = *item;
        if (row.track != previousTrack)
        {
            const auto isrc = plan.trackIsrcs.find(row.track);
            set(disckit::CDTextUpcIsrc, row.track, isrc != plan.trackIsrcs.end() ? isrc->second : juce::String());
        }
        if (row.index == 1)
        {
            set(disckit::CDTextTitle, counter, row.title);
            set(disckit::CDTextPerformer, counter, row.performer);
            set(disckit::CDTextSongwriter, counter, row.songwriter);
            set(disckit::CDTextComposer, counter, row.composer);
            set(disckit::CDTextArranger, counter, row.arranger);
            set(disckit::CDTextMessage, counter, row.message);
            ++counter;
        }
        previousTrack = row.track;
    }

    set(disckit::CDTextTitle, 0, plan.discTitle);
    set(disckit::CDTextPerformer, 0, plan.discPerformer);
    set(disckit::CDTextSongwriter, 0, plan.discSongwriter);
    set(disckit::CDTextComposer, 0, plan.discComposer);
    set(disckit::CDTextArranger, 0, plan.discArranger);
    set(disckit::CDTextMessage, 0, plan.discMessage);
    set(disckit::CDTextDiscId, 0, plan.discID);
    set(disckit::CDTextGenre, 0, juce::String(plan.genre));
    set(disckit::CDTextUpcIsrc, 0, plan.mcn);
}
