#pragma once

#include <EmbeddedFonts.h>

// The four embedded Source Sans Pro faces under the names the look-and-feel
// loads them by (TrueType data and its size in bytes).
namespace FontResource
{
inline const char* const sourcesansproregular = sourcesansproregular_ttf;
inline const int sourcesansproregularSize = sourcesansproregular_ttfSize;
inline const char* const sourcesansproit = sourcesansproit_ttf;
inline const int sourcesansproitSize = sourcesansproit_ttfSize;
inline const char* const sourcesansprobold = sourcesansprobold_ttf;
inline const int sourcesansproboldSize = sourcesansprobold_ttfSize;
inline const char* const sourcesansproboldit = sourcesansproboldit_ttf;
inline const int sourcesansprobolditSize = sourcesansproboldit_ttfSize;
}
