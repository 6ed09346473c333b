#pragma once
// CEIS: the consolidated certificate of a legal entity from the federal
// audit court's public service, bound to F6 wherever the program waits for
// a key.
//
// CEIS sets the interrupted form's pending fields aside, saves the screen
// and the colour, asks for a CNPJ (check digits tested by CGC), fetches
// the certificate and puts everything back: the interrupted form resumes
// with its fields and values as they were. The keyboard never runs a bound
// routine inside itself, so F6 inside CEIS is a plain key.
//
// The certificate file "CEIS<CNPJ>.PDF" in the current folder is replaced
// only by a real PDF: the new bytes are written beside it, flushed and
// renamed over it; a failed request (a reply past the bound of
// net::HttpGet included), a reply without a certificate or with one that
// is not a PDF keeps the old file and says why on the message bar.
// The file is then opened through the launcher (the program "vendarim"
// beside the running one), which returns at once.
//
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"

namespace vendarim::companies {

void Ceis();

// The launcher that opens the certificate (default: "vendarim" in the
// running program's folder).
void SetCertificateLauncher(std::string program);

// Registers CEIS.
void RegisterCeis(expr::Registry &registry);

}  // namespace vendarim::companies
