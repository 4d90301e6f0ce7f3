#pragma once

namespace qb {

// Makes the session executor and the line outputers creatable by the names
// the session object factory asks for ("UConvertSessionExecutor.
// TConvertSessionExecutor", "ULogConvertOutputer.TLogConvertOutputer",
// "UProgressConvertOutputer.TProgressConvertOutputer"). Called once at
// start-up; calling it again is harmless.
void RegisterEngineClasses();

// Installs the date format detector factory of the table structures: the
// date format parser of the database kind (NewDateFormatParser, with its
// fallback to the plain parser).
void InstallDateFormatDetectorFactory();

}  // namespace qb
