// The resource file system: data folders and archives mounted by pattern, files found by
// their bare names.
#pragma once

int ResMount(const char* pattern);         // 1; creates the system on its first call
int ResMountPattern(const char* pattern);  // number of nodes registered
int ResShutdown();                         // 1; 0 when the system was never created
