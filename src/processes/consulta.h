#pragma once
// CONSULTA: the five consultation browses of the Consulta menu in 132
// columns (1 participants and winners of the working year, 2 the year's
// processes with their status, 3 the company register, 4 companies by
// speciality, 5 one line per winning company and year), MOSTRALIC (the
// detail window of a process, Enter in modes 1, 2 and 5) and the column
// routines other screens call by name from their column texts: USER,
// SITUA, MOSTRAEMP, GRUPO and SUBGRUPO.
//
// The browses never delete, insert or edit on their own: Ins, Enter and
// Del are switched off except Enter (MOSTRALIC, or the company form in
// mode 3) and, for the supervisor group, the default delete of modes 3 and
// 4 with its rights test.
//
// Each call makes its temporary order of the browsed table (working year,
// literal in the order's condition) and drops it when the browse ends.
// The column routines put every table they move back where it was.
//
// Not thread-safe (one thread).

#include <string>

#include "expr/registry.h"
#include "ui/navegar.h"

namespace vendarim::processes {

// The login name of a user code, "INEXISTENTE" for an unknown code.
std::string User(const std::string& code);
// The status text at that position of ARESULTA, 10 blanks for 0 and for a
// position past the list.
std::string Situa(double status);
// The register's name of a CNPJ, else the current EMP row's EMPRESA.
std::string MostraEmp(const std::string& cnpj);
// Group name of a two-digit code, subgroup name of a four-digit code;
// blanks of the field's width (35) when unknown.
std::string Grupo(const std::string& code);
std::string Subgrupo(const std::string& code);

// The lists of a consultation mode (1 to 5).
ui::NavegarArgs ConsultaLists(int mode, bool supervisor);

// The detail window of the current record of the browsed table; it stays
// until a key (waited for without a time limit).
void MostraLic();

void Consulta(int mode);

// USER, SITUA, MOSTRAEMP, GRUPO, SUBGRUPO.
void RegisterConsultaHelpers(expr::Registry& registry);
// CONSULTA, MOSTRALIC and the helpers.
void RegisterConsulta(expr::Registry& registry);

}  // namespace vendarim::processes
