// Backup files as kvx7-web restores them (kvx7ctl's format, frontend/backup_format.h): the
// active memory's settings, checked whole before anything is written, and the differences from
// what the controller holds.
#ifndef KVX7_WEB_BACKUP_READING_H
#define KVX7_WEB_BACKUP_READING_H

#include <string>
#include <vector>

#include "backup_format.h"
#include "json_forms.h"

namespace kvx7web::api {

using kvx7front::backup::Saved;

// The settings of a backup file, checked whole; the problems found, each naming its place.
std::vector<Saved> LoadBackup(const Json& file, std::vector<std::string>& problems);

struct Difference {
    const Saved* saved;
    kvx7::Value held;
};

Json DifferenceJson(const Difference& difference);

// The saved settings the controller holds otherwise, read on the worker.
std::vector<Difference> Differences(kvx7::Controller& controller, const std::vector<Saved>& saved);

// The settings of a file, or a 400 that lists every problem.
std::vector<Saved> BackupOrRefuse(const Json& file, const std::string& operation);

// The serial number a backup file names, for people to compare with the controller's; null
// when the file names none.
Json FileSerial(const Json& file);

}  // namespace kvx7web::api

#endif  // KVX7_WEB_BACKUP_READING_H
