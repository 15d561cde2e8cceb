#pragma once
// One HTTP request to the accounts service and its answer, as the client hands them around.

#include <string>

namespace database {

struct HttpRequest {
    std::string method = "GET";  // GET, POST, PUT or DELETE
    std::string path;            // already escaped ("/v1/users/%D0%91...")
    std::string body;            // JSON text; empty for GET
    std::string bearerToken;     // sent as "Authorization: Bearer <token>" when not empty
};

struct HttpResponse {
    // 0 when the service could not be reached (refused, timed out, reset); `error` says why.
    int status = 0;
    std::string body;
    std::string error;

    bool reached() const { return status != 0; }
    bool ok() const { return status >= 200 && status < 300; }
};

}  // namespace database
