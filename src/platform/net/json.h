#pragma once
// JSON decoding into the evaluator's values, for the replies of the web
// services (company register, sanctions certificates).
//
// Mapping: object -> key-value map (keys and order as sent), array -> array,
// string -> text, number -> number, true/false -> logical, null -> nil.
// Strings and keys are UTF-8 in JSON and come out as code page 850
// (base::Utf8ToCp850: characters the code page lacks get its documented
// substitutes). A number keeps the decimals it was written with ("12.50"
// has 2; exponents and integers have none beyond what the value needs).
//
// Failure: InvalidArgument with the byte position and the reason for text
// that is not JSON, has trailing garbage, or nests deeper than 512 levels.
// Pure function, thread-safe.

#include <string_view>

#include "base/status.h"
#include "expr/value.h"

namespace vendarim::net {

Result<expr::Value> DecodeJson(std::string_view utf8);

}  // namespace vendarim::net
