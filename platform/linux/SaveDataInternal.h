// The save-data service's disk work, shared by the dialog (SaveData.cpp) and
// the operations (SaveData_disk.cpp); not for game code.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SaveData.h"

namespace savedata::internal {

inline constexpr size_t kMaxDataSize = 16u << 20;

// Starts counting the steps of one operation (reads the failpoint).
void BeginSteps();
// The running worker's cancel flag, or null.
void SetCancelFlag(std::atomic<bool>* flag);

int32_t DoSave(const Request& r, const std::string& saveName);
int32_t DoLoad(const Request& r, const std::string& saveName, Outcome* out);
int32_t DoDelete(const Request& r, const std::string& saveName);
std::vector<SlotSummary> ListSaves(const Request& r);
bool FolderExists(const Request& r, const std::string& saveName);

bool IsLoad(int32_t mode);
bool IsSave(int32_t mode);

}  // namespace savedata::internal
