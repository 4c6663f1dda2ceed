/*
 * Installs an Xlib error handler that ignores every error it receives.
 */
#include "XErrorGuard.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}
}

void installForgivingXErrorHandler()
{
    XSetErrorHandler(ignoreError);
}
