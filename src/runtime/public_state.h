#pragma once
// The shared run-time state of the main program: the public variables that
// every routine reads and writes by name (XOPERADOR, XANO, XPATH, XTEMP,
// CVERSAO, CCOR ...), created first thing at start-up and alive for the whole
// run. This header fixes their names and initial values; the routines that
// change them are the ones the system documents for each.
//
// Not thread-safe; the main thread alone calls it.

#include <string>
#include <string_view>

#include "expr/names.h"
#include "runtime/installation_settings.h"

namespace vendarim::runtime {

inline constexpr std::string_view kVersion = "1.59";
inline constexpr int kTableServerPort = 2812;

// "Vendarim - CONTROLE DE PROCESSOS LICITATÓRIOS v1.59" (code page 850).
std::string MainTitle();
// The two colour specifications set after the schema check.
inline constexpr std::string_view kStandardColour = "N/W, GR+/N,,,W+/BG";
inline constexpr std::string_view kListColour =
    "R/W, N/W, W+/W, W/N, W+/W, W+/W, GR+/W, N/W+";

// Declares every public variable with its initial value: texts of the
// logged-in user empty, XANO the current year, the folders empty (the entry
// procedure fills them from the environment), the version and title, the
// shadow switch on, the spinner at frame 1, the update server's account,
// the sound files and the password key from the installation settings.
void CreatePublicState(expr::Names& names, const InstallationSettings& settings);
// The publics that come from the installation settings (XSENHA, the update
// server's account, the sound files), set again when the settings change.
void SetSettingsState(expr::Names& names, const InstallationSettings& settings);

// CPROGRAMA of the main menu (two blanks between the words).
inline constexpr std::string_view kMainMenuName = "M E N U  P R I N C I P A L";

// The entry procedure's private variables, which every routine sees since
// every screen runs beneath it: CPROGRAMA (the current screen's name, shown
// by the frame), PATUAL (the section of the supervisors' permission list)
// and NTIME (the backup log's pause), declared in `frame` with their start
// values ("", "" and nil). A screen assigns them (Names::Assign), so the
// visible private changes, never a public beneath it.
void DeclareStartupPrivates(expr::Names::PrivateFrame& frame);

// Sets CCORLIST and CCOR.
void SetStandardColours(expr::Names& names);

// The installation settings in force for this run (set by the entry
// procedure; empty defaults until then).
const InstallationSettings& CurrentSettings();
void SetCurrentSettings(InstallationSettings settings);

}  // namespace vendarim::runtime
