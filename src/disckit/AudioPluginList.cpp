/*
 * LoadConfiguration reports success at once, loading nothing.
 */
#include "AudioPluginList.h"

namespace disckit
{
bool AudioPluginList::LoadConfiguration() { return true; }
} // namespace disckit
