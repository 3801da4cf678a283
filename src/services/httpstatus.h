#pragma once

#include <QString>

namespace ilvo {

// The standard reason phrase of an HTTP status code (IANA registry), or
// "<unknown status code>" for a code without one.
QString httpReasonPhrase(int status);

// "HTTP 404 Not Found": the failure text of a fetch that got a status outside
// 200 to 299.
QString httpStatusFailure(int status);

} // namespace ilvo
