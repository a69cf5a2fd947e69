// The lines zevexport writes to standard error: each starts with
// "zevexport: " and goes on with a text from the message catalogue
// (platform/translation.h), in the user's language:
//
//   PrintMessage(context.err, Tr("file error: %s cannot be written"), path.c_str());
#ifndef ZEVRO_EXPORTER_COMMON_MESSAGES_H_
#define ZEVRO_EXPORTER_COMMON_MESSAGES_H_

#include <cstdio>
#include <string>

#include "platform/translation.h"

namespace zevro::exporter {

// What every line on standard error starts with, before ": ".
inline constexpr char kProgramName[] = "zevexport";

// `format` filled in as printf fills it in.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes "zevexport: ", `format` filled in, and a line end to `err`.
void PrintMessage(std::FILE* err, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_MESSAGES_H_
