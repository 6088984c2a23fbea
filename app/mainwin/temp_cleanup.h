#pragma once
// Deletion of old temporary picture folders ("tovitovinote_images_*", one
// per conversion job) in the system temporary folder.

#include <QString>
#include <chrono>

namespace tovi::app {

// Deletes, with their contents, the entries of `folder` whose names begin
// with "tovitovinote_images_" and that were last modified more than
// 86,400 s before `now`; logs each ("기존 임시 폴더 정리: {folder}") and each
// failure, and returns how many were deleted.
int cleanup_old_temp_folders(const QString& folder, std::chrono::system_clock::time_point now);

}  // namespace tovi::app
