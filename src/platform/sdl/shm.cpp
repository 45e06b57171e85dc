// The shared block and the editor process on Linux (placeholder: always fails).
#include "platform/platform.h"

void* platformOpenSharedBlock(const char*, uint32_t) { return nullptr; }
bool platformOpenEditorProcess(uint32_t) { return false; }
bool platformEditorProcessEnded() { return true; }
void platformCloseSharedBlock() {}
