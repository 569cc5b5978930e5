// Shared by the resource file system's own sources; not for other modules.
#pragma once

#include <mutex>

#include "app/res.h"

std::recursive_mutex& ResLock();  // taken by ResLoadFile and ResShutdown
void ResInsertNode(FileNode* node, bool nameWasCut);
void ResDropNode(FileNode* node);
const uint8_t* ResAcquireView(FileNode* node);  // one use of the node's view, or null
