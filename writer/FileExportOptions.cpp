/*
 * Creates the table structure up front; destruction frees the writer first.
 */
#include "writer/FileExportOptions.h"

namespace qb {

TFileExportOptions::TFileExportOptions() : tableStruct_(std::make_unique<TTableStruct>()) {}

TFileExportOptions::~TFileExportOptions() { writer_.reset(); }

}  // namespace qb
