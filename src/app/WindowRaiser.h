#pragma once

#include <cstdint>
#include <string>

// Brings another process's top-level window to the front and gives it the
// focus, through the window manager (_NET_ACTIVE_WINDOW), as a pager or task
// bar does. False when the display cannot be opened or the window no longer
// exists there.
class WindowRaiser
{
public:
    static bool raise(const std::string& display, std::uint64_t window);
};
