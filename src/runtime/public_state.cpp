/*
 * Creates the interpreter's public variables for a run and keeps the run's installation settings.
 * CreatePublicState sets every start-up public and calls SetSettingsState for the settings-derived
 * ones; SetSettingsState is also called alone when the settings change. DeclareStartupPrivates
 * fills a private frame the caller owns. The settings live in one function-local object, read
 * through CurrentSettings and replaced by SetCurrentSettings.
 */
#include "runtime/public_state.h"

#include "base/clock.h"
#include "base/cp850.h"

namespace vendarim::runtime {
namespace {

using expr::Value;
using namespace vendarim::literals;

InstallationSettings& SettingsSlot() {
  // Built on first use and kept for the whole run; it holds default-constructed settings until
  // SetCurrentSettings replaces them.
  static InstallationSettings settings;
  return settings;
}

}  // namespace

std::string MainTitle() {
  return "Vendarim - CONTROLE DE PROCESSOS LICITATÓRIOS v"_cp + std::string(kVersion);
}

void CreatePublicState(expr::Names& names, const InstallationSettings& settings) {
  names.SetPublic("XOPERADOR", Value::Text(""));
  // XNUSERCODE is declared first and then given nil, so the name exists without a value; the test
  // checks both Exists and is_nil.
  names.DeclarePublic("XNUSERCODE");
  names.SetPublic("XNUSERCODE", Value());
  names.SetPublic("XNOME", Value::Text(""));
  // The year comes from base::Clock, so a fixed clock gives a predictable XANO.
  names.SetPublic("XANO", Value::Text(std::to_string(base::Clock::Today().year())));
  names.SetPublic("XPATH", Value::Text(""));
  names.SetPublic("XTEMP", Value::Text(""));
  names.SetPublic("CVERSAO", Value::Text(std::string(kVersion)));
  names.SetPublic("CMAINTITLE", Value::Text(MainTitle()));
  names.SetPublic("CCOR", Value::Text(""));
  names.SetPublic("CCORLIST", Value::Text(""));
  names.SetPublic("LSOMBRA", Value::Logical(true));
  names.SetPublic("NCENA", Value::Number(1));
  names.SetPublic("NPAG", Value());
  names.SetPublic("LL", Value());
  names.SetPublic("CRESPN", Value::Text(""));
  names.SetPublic("CRESPC", Value::Text(""));
  SetSettingsState(names, settings);
  // NDBFPORT comes from kTableServerPort and not from the settings, so SetSettingsState never
  // changes it.
  names.SetPublic("NDBFPORT", Value::Number(kTableServerPort));
}

void SetSettingsState(expr::Names& names,
                      const InstallationSettings& settings) {
  names.SetPublic("XSENHA", Value::Text(settings.password_key));
  names.SetPublic("CFTPSERVER", Value::Text(settings.ftp_host));
  names.SetPublic("NFTPPORT", Value::Number(settings.ftp_port));
  names.SetPublic("CFTPUSER", Value::Text(settings.ftp_user));
  names.SetPublic("CFTPPASS", Value::Text(settings.ftp_password));
  names.SetPublic("CWAVTADA", Value::Text(settings.sound_success));
  names.SetPublic("CWAVERRO", Value::Text(settings.sound_error));
}

void DeclareStartupPrivates(expr::Names::PrivateFrame& frame) {
  frame.Declare("CPROGRAMA", Value::Text(""));
  frame.Declare("PATUAL", Value::Text(""));
  frame.Declare("NTIME", Value());
}

void SetStandardColours(expr::Names& names) {
  names.SetPublic("CCORLIST", Value::Text(std::string(kListColour)));
  names.SetPublic("CCOR", Value::Text(std::string(kStandardColour)));
}

const InstallationSettings& CurrentSettings() { return SettingsSlot(); }

void SetCurrentSettings(InstallationSettings settings) {
  SettingsSlot() = std::move(settings);
}

}  // namespace vendarim::runtime
