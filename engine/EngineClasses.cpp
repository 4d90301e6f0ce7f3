/*
 * Lets the session object factory create the executor, outputers and controllers by name, and
 * gives table structures a date format detector. The detector is a thin wrapper: each detector
 * owns one date format parser and forwards column detection and format naming to it.
 */
#include "engine/EngineClasses.h"

#include "base/RttiUtil.h"
#include "engine/ConvertSessionExecuteController.h"
#include "engine/Outputer.h"
#include "engine/SessionExecutor.h"
#include "format/DateFormatDialects.h"
#include "source/TableStruct.h"

namespace qb {

namespace {
// The table structure's view of a date format parser.
class TParserColumnDetector : public TColumnDateFormatDetector {
public:
  explicit TParserColumnDetector(std::unique_ptr<TDateFormatParser> parser) : parser_(std::move(parser)) {}
  std::string DetectColumnFormat(const TSampleRows& rows, int column) override {
    // A negative column gets "CANNOT DETECT" without asking the parser. Any other column is cast
    // to size_t, the index type the parser takes.
    return column < 0 ? std::string("CANNOT DETECT") : parser_->DetectColumnFormat(rows, static_cast<std::size_t>(column));
  }
  std::string FormatName(const std::string& format) override { return parser_->FormatName(format); }

private:
  std::unique_ptr<TDateFormatParser> parser_;
};
}  // namespace

void RegisterEngineClasses() {
  TRttiUtil::RegisterClass<TConvertSessionExecutor>();
  TRttiUtil::RegisterClass<TLogConvertOutputer>();
  TRttiUtil::RegisterClass<TProgressConvertOutputer>();
  TRttiUtil::RegisterClass<TConvertSessionExecuteController>();
  TRttiUtil::RegisterClass<TNItemConvertSessionExecuteController>();
}

void InstallDateFormatDetectorFactory() {
  SetDateFormatDetectorFactory([](const std::string& kind) -> std::unique_ptr<TColumnDateFormatDetector> {
    // Each call of the installed factory builds a new parser for the kind, so detectors never
    // share a parser.
    return std::make_unique<TParserColumnDetector>(NewDateFormatParser(kind));
  });
}

}  // namespace qb
