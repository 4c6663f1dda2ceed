#pragma once

#include <functional>

#include <juce_core/juce_core.h>

class CDItem;
class IndexItem;

// The check a project passes before it is finished into a master. Refusals
// and questions go through the Prompter; each question kind is asked at most
// once per run. Changes nothing in the project but the language (set to
// English when the project carries CD-TEXT without one).
class DiscValidator
{
public:
    explicit DiscValidator(CDItem& cd);

    // Called before the MCN check-digit question with the characters to
    // select in the MCN field (12 to 13).
    std::function<void(juce::Range<int>)> selectMcnCharacters;

    // 0 when the project is refused (an error, or "No" to a question);
    // otherwise 1 plus the number of question kinds accepted in this run.
    int check();

private:
    enum Kind { projectLength, mcnKind, textOnIndex, zeroLength, isrcOnIndex, isrcFormat, numKinds };

    bool refuse(const juce::String& message);
    bool ask(Kind kind, const juce::String& message, const juce::String& title = {});
    // The steps of check(); each false when the project is refused.
    bool checkMCN();
    bool checkRows();       // every row of the audio session and the data session
    bool checkDiscText();   // the disc's CD-TEXT fields and pack count
    bool checkRow(const IndexItem& row, int previousTrack);

    CDItem& cd;
    bool accepted[numKinds] {};
};
