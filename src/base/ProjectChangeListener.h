#pragma once

class CDItem;

// Told by the undoable change actions after they changed the project, so that
// the views that show it follow. The main component implements it; tests
// that drive the editor without a window pass none.
class ProjectChangeListener
{
public:
    virtual ~ProjectChangeListener() = default;

    // The project whose row lists and strings the actions change.
    virtual CDItem* getChangedProject() = 0;

    // A row or a row list changed: renumber the rows, redraw the table,
    // rebuild the playlist.
    virtual void rowsChanged() = 0;

    // A disc-level string or the audio row list changed: show the disc
    // fields again.
    virtual void discTextChanged() = 0;
};
