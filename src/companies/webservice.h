#pragma once
// The company-register web service: CNPJA fetches the register record of
// one company, WEBCADEMP writes such a record into CADASTRO and SOCIOS,
// CREDITOS shows the look-ups left in the institution's plan.
//
// The service's base address, its web site and the request time-outs are
// installation settings (runtime/installation_settings.h). The API key is the
// institution's, kept protected in the settings record (UG->CHAVEAPI); while
// the institution has none, the installation's key serves. The key travels as the whole "Authorization" header and is never put into a
// message, a log or the screen.
//
// CNPJA contract:
//  - Success: a key-value map that is the register record of the CNPJ asked
//    (its taxId is those 14 digits; company, address, phones, emails and
//    members, when present, have the shapes the writer reads).
//  - Anything else is the empty map, with a message on the message bar: the
//    service's error replies (told apart by their number of top-level keys
//    and their code), a reply that is not a JSON object (a proxy's error
//    page), a record of another CNPJ or of an unexpected shape, a request
//    that could not be sent or timed out, a reply past the bound of
//    net::HttpGet. An error reply whose code has no message of its own is
//    reported as an unknown reply with its HTTP status. Only the service's
//    own "credits ran out" reply is reported as such
//    (LookupOutcome::kNoCredits).
//  - Every call asks the service again, whatever came before: a network
//    blink costs one request, not the rest of the run. The one thing kept
//    is that the service said a key's credits ran out: for ten minutes by
//    the program's clock (base/clock.h) that key is not sent again and the
//    same outcome and message come back at once.
//
// WEBCADEMP contract: writes only a map that passes the record check above
// (anything else does nothing); the company record is appended when its
// CNPJ is not registered, then written under its record lock; partners are
// appended, never changed or removed. CRC is left on the company's record.
//
// Not thread-safe (one thread).

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "expr/registry.h"
#include "expr/value.h"

namespace vendarim::companies {

enum class LookupOutcome {
  kFound,         // a record of the CNPJ asked
  kNoCnpj,        // empty CNPJ: nothing asked, nothing shown
  kNoKey,         // no API key
  kServiceError,  // an error reply of the service
  kNoCredits,     // the service said the credits ran out (or did so
                  // less than ten minutes ago: not asked again)
  kFailed,        // no answer, time-out, refusal, a reply that is no record
};

struct Lookup {
  LookupOutcome outcome = LookupOutcome::kFailed;
  expr::Value record;   // the record, or an empty map
  std::string message;  // what the message bar showed ("" for none)
};

// How long a screen keeps on the message bar why a look-up brought nothing,
// unless a key comes first.
inline constexpr double kFailureNoteSeconds = 8;

// How long CNPJA holds "no key" on the message bar, unless a key comes
// first.
inline constexpr double kNoKeySeconds = 1;

// CNPJA: `key` empty uses the institution's key (see above).
// LookUpCompany leaves its message on the message bar and does not wait:
// a screen that shows why nothing came holds that itself, once. Cnpja is
// the routine's form: it holds "no key" for kNoKeySeconds. Neither takes a
// key the clerk typed.
Lookup LookUpCompany(const std::string &cnpj, const std::string &key = "");
expr::Value Cnpja(const std::string &cnpj, const std::string &key = "");
// The outcome of the last CNPJA of this run (callers that must tell the
// user why nothing came, such as the result screen).
LookupOutcome LastLookupOutcome();
// Forgets that any key's credits ran out (tests).
void ForgetSpentCredits();

// The register record check CNPJA and WEBCADEMP apply: a map whose taxId is
// 14 digits (equal to `cnpj` when given) and whose parts have the shapes
// read.
bool IsCompanyRecord(const expr::Value &reply, const std::string &cnpj = "");

// WEBCADEMP. Returns true when it appended the company record (it was not
// registered), false when it changed an existing one or wrote nothing. The
// record numbers of the partners it appended go to `appended_partners`.
bool WebCadEmp(const expr::Value &record,
               std::vector<uint32_t> *appended_partners = nullptr);

// The telephone text of an area and a number: ten digits as
// "(99) 9999-9999", any other length as "(99) 99999-9999".
std::string PhoneText(const std::string &area, const std::string &number);

// Why a request to a web service (this one or the certificate service)
// brought no reply, as the screens say it: a failure of net::HttpGet told
// by its kind (no answer in time, a secure connection refused, a reply past
// `max_body_bytes`, redirects in a loop or past the limit, no connection),
// in lower case without a final point, for the caller's sentence.
std::string WebRequestFailure(const Status &failure, size_t max_body_bytes);

// CREDITOS: `key` empty uses the institution's key (see above).
void Creditos(const std::string &key = "");

// Registers CNPJA, WEBCADEMP and CREDITOS.
void RegisterCompanyWebService(expr::Registry &registry);

}  // namespace vendarim::companies
