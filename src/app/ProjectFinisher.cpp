#include "ProjectFinisher.h"

#include "FinishOperations.h"
#include "RunKey.h"
#include "UserFolders.h"
#include "WorkflowState.h"
#include "WorkflowView.h"
#include "base/Prompter.h"
#include "model/CDItem.h"
#include "model/NewFile.h"

namespace
{
// Everything of the project but its audio rows.
struct DiscFields
{
    juce::String title, performer, songwriter, composer, arranger, message, id, mcn;
    int genre = 0, language = 0;
    IndexItemPtr pregap, leadIn, leadOut, dataLeadIn, dataLeadOut, finalLeadOut;
    IndexItemList dataRows;

    static DiscFields of(const CDItem& cd)
    {
        return { cd.discTitle, cd.discPerformer, cd.discSongwriter, cd.discComposer, cd.discArranger,
                 cd.discMessage, cd.discID, cd.mcn, cd.genre, cd.language, cd.pregapItem, cd.leadInItem,
                 cd.leadOutItem, cd.dataLeadInItem, cd.dataLeadOutItem, cd.finalLeadOutItem, cd.dataItems };
    }

    void restoreInto(CDItem& cd) const
    {
        cd.discTitle = title;
        cd.discPerformer = performer;
        cd.discSongwriter = songwriter;
        cd.discComposer = composer;
        cd.discArranger = arranger;
        cd.discMessage = message;
        cd.discID = id;
        cd.mcn = mcn;
        cd.genre = genre;
        cd.language = language;
        cd.pregapItem = pregap;
        cd.leadInItem = leadIn;
        cd.leadOutItem = leadOut;
        cd.dataLeadInItem = dataLeadIn;
        cd.dataLeadOutItem = dataLeadOut;
        cd.finalLeadOutItem = finalLeadOut;
        cd.dataItems = dataRows;
    }
};
}

ProjectFinisher::ProjectFinisher(WorkflowState& s, CDItem& p, WorkflowView& v, FinishOperations& o)
    : state(s), project(p), view(v), operations(o)
{
}

juce::File ProjectFinisher::temporaryFolder()
{
    return UserFolders::cacheFolder();
}

juce::String ProjectFinisher::makeFolderName()
{
    return RunKey::make();
}

juce::String ProjectFinisher::fileTypeText(MasterType masterType)
{
    // An opened DDP set is a whole disc, as a copied CD is.
    return juce::String("Mastertype: ") + (isWholeDisc(masterType) ? "Audio CD" : "Individual Files");
}

const char* const ProjectFinisher::lostSamplesTitle = "Clipped Samples";

juce::String ProjectFinisher::lostSamplesMessage(const TrackSources& sources)
{
    juce::StringArray lines;
    for (const auto& s : sources)
        if (s.lostSamples())
            lines.add("Track " + juce::String(s.track).paddedLeft('0', 2) + " (" + s.fileName + "): " + s.lossText());
    if (lines.isEmpty())
        return {};
    return "The conversion to 44.1 kHz 16 bits could not keep every sample of these tracks:\r\n\r\n"
         + lines.joinIntoString("\r\n")
         + "\r\n\r\nClipped samples lay beyond full scale and were limited to it; the master holds them so. "
           "To keep them, lower the level of these files, load them again and finish the project again.";
}

bool ProjectFinisher::finishProject()
{
    if (state.isLocked())
        return true;

    if (operations.checkDisc() == 0)
        return false;

    // The edited rows stay aside untouched; the set is written from copies.
    state.keepSnapshot(project.items);
    IndexItemList copies;
    copies.ensureStorageAllocated(project.items.size());
    for (const auto& row : project.items)
        copies.add(copyIndexItem(*row));
    project.items = copies;

    const juce::File oldFolder = state.getWorkingFolder();

    // The reload starts from an empty project; a failed finish puts the
    // disc's own fields back as they were.
    const DiscFields before = DiscFields::of(project);

    juce::File folder;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        folder = temporaryFolder().getChildFile(makeFolderName());
        if (! folder.exists())
            break;
    }
    state.setWorkingFolder(folder);

    // On any failure the project goes back to the edited rows and the new
    // folder goes away: nothing half-written is left to burn or upload.
    auto fail = [&] {
        before.restoreInto(project);
        project.items = state.takeSnapshot();
        if (folder.exists())
            folder.deleteRecursively();
        state.setWorkingFolder(oldFolder.isDirectory() ? oldFolder : juce::File());
        return false;
    };

    if (! folder.createDirectory())
    {
        Prompter::get().error("The working folder " + folder.getFullPathName() + " could not be created.");
        return fail();
    }

    TrackSources sources;
    if (! operations.exportDDP(folder, sources))
        return fail();

    {
        const juce::File fileType = folder.getChildFile("Filetype.txt");
        NewFile out(fileType);
        bool written = out.openedOk() && out.writeText(fileTypeText(state.getMasterType()), false, false, nullptr);
        written = out.close() && written;
        if (! written)
        {
            Prompter::get().error("\"Filetype.txt\" could not be written into " + folder.getFullPathName() + ".");
            return fail();
        }
    }

    if (! operations.importDDP(folder))
    {
        // The reload emptied the table, the disc fields and the playlist.
        fail();
        operations.showProject();
        return false;
    }

    if (oldFolder != juce::File() && oldFolder != folder && oldFolder.isDirectory())
        oldFolder.deleteRecursively();
    view.enableStep(WorkflowView::Step::load, false);

    // The master is written: what its sources were, and what the conversion
    // could not keep, named once.
    project.trackSources = sources;
    const auto lost = lostSamplesMessage(sources);
    if (lost.isNotEmpty())
        Prompter::get().inform(Prompter::Icon::warning, lostSamplesTitle, lost);
    return true;
}
