#pragma once

// What the step workflow and the finisher change on the window: which step
// buttons are on, what Step 2 reads, whether the disc fields take typing.
// The main component implements it over its widgets; tests record it.
class WorkflowView
{
public:
    virtual ~WorkflowView() = default;

    enum class Step { load, burn, upload };  // Step 1, Step 2, Step 3

    virtual void enableStep(Step step, bool enabled) = 0;
    // Step 2's text and tooltip: "Make Changes" or "Burn Test CD".
    virtual void showMakeChanges(bool makeChanges) = 0;
    // The title, performer and MCN fields: read-only while the project is locked.
    virtual void setDiscFieldsReadOnly(bool readOnly) = 0;
    // The MCN field shows only when it holds text (a copied CD may bring one).
    virtual void showMcnFieldWhenFilled() = 0;
    // Renumbers the rows and shows them and the disc fields again.
    virtual void refresh() = 0;
};
