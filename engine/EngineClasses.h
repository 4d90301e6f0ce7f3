#pragma once

namespace qb {

// Makes the session executor and the line outputers creatable by the names
// the session object factory asks for ("UConvertSessionExecutor.
// TConvertSessionExecutor", "ULogConvertOutputer.TLogConvertOutputer",
// "UProgressConvertOutputer.TProgressConvertOutputer"). Called once at
// start-up; calling it again is harmless.
void RegisterEngineClasses();

// Installs the date format detector factory of the table structures: the
// registered date format dialect of a database kind, the plain parser for
// the empty kind and for a kind without a dialect of its own.
void InstallDateFormatDetectorFactory();

}  // namespace qb
