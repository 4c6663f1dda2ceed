#pragma once

// The framework sets up forgiving X error handling only inside an
// application object; the test programs have none, and Xlib's default
// handler ends the process on any X error, such as asking about a window
// that another test process has just closed on the shared display. The
// tests take the same forgiving handling the program has.
void installForgivingXErrorHandler();
