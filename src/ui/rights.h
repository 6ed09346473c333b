#pragma once
// The rights service: every test of a group right or of a supervisor that
// menus, screens and the browser make goes through here.
//
// Rights are those of the logged-in user's group: the user record whose
// CODIGO is XOPERADOR in the users table, and the GRUPOUS record whose
// CODGRUPO is that user's GRUPO. Both are read from the table files at the
// moment of each test, independently of where the work areas US and GU
// stand, so a browse of the users or groups table never lends the
// highlighted row's rights to the user; a supervisor's change of a group's
// rights holds from the next test on, on every workstation. A user or group
// that is missing (deleted, or a code no group has) has no rights.
//
// The two supervisor tests: the group test (the user's group is "001") and
// the user test (XOPERADOR is "001").
//
// Failure: a table that cannot be read (missing, held exclusively during
// packing) gives no rights. Not thread-safe (one thread).

#include <string>

namespace vendarim::ui {

struct GroupRights {
  bool found = false;  // the user and the group record exist
  std::string group;   // the user's GRUPO ("" when the user is missing)
  bool consultar = false;
  bool inserir = false;
  bool alterar = false;
  bool excluir = false;
  bool imprimir = false;
};

// The logged-in user's group and its rights, read now.
GroupRights CurrentRights();

// Group test: the logged-in user's group is "001".
bool SupervisorGroup();
// User test: XOPERADOR is "001".
bool SupervisorUser();

// The browser's tests for an empty action-list entry.
enum class BrowseRight { kInsert, kEdit, kDelete };
// kInsert: INSERIR or user test; kEdit: ALTERAR or user test; kDelete:
// EXCLUIR or group test.
bool BrowseAllows(BrowseRight right);

// Lends the logged-in user the browser's insert, change and delete rights
// (BrowseAllows answers true for all three) while it lives: a screen that
// admitted the user by its own test (a contract's managers in its
// execution-stage browse) runs a nested browse under it. Nothing is written
// to the user's or the group's records, CurrentRights() keeps answering
// what the group holds, and the group's rights hold again when the scope
// ends, however it is left. Scopes nest.
class BrowseRightsGrant {
 public:
  BrowseRightsGrant();
  ~BrowseRightsGrant();
  BrowseRightsGrant(const BrowseRightsGrant&) = delete;
  BrowseRightsGrant& operator=(const BrowseRightsGrant&) = delete;
};

}  // namespace vendarim::ui
