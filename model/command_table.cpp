/*
 * Looks up a command's row by scanning the constant table in order.
 */
#include "command_table.h"

namespace kvx7::model {

const Command* FindCommand(char first, char second) {
    for (const Command& row : kCommands) {
        // Write-only rows such as WCE have an empty read code, which must not be indexed.
        const std::string_view code = row.read.empty() ? row.write : row.read;
        if (code[1] == first && code[2] == second) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace kvx7::model
