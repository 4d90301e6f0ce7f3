#pragma once

namespace qb {

// Makes the session executor, the line outputers and the execution page's
// controllers creatable by the names the session object factory asks for
// ("UConvertSessionExecutor.TConvertSessionExecutor",
// "ULogConvertOutputer.TLogConvertOutputer",
// "UProgressConvertOutputer.TProgressConvertOutputer",
// "UConvertSessionExecuteController.TConvertSessionExecuteController",
// "UNItemConvertSessionExecuteController.TNItemConvertSessionExecuteController").
// Called once at start-up; calling it again is harmless.
void RegisterEngineClasses();

// Installs the date format detector factory of the table structures: the
// date format parser of the database kind (NewDateFormatParser, with its
// fallback to the plain parser).
void InstallDateFormatDetectorFactory();

}  // namespace qb
