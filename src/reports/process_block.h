#pragma once
// The process block in the forms that the all-processes, monthly and audit
// reports write: a report keeps one BlockRun for its run, with its page
// header and break limit, and writes PRO's current process through it.

#include <functional>
#include <string>
#include <vector>

#include "print/report_context.h"
#include "reports/report_rows.h"

namespace vendarim::reports {

struct BlockRun {
  print::ReportContext& ctx;
  std::function<void()> header;  // the report's page header
  int limit = 60;                // the header runs when LL > limit

  bool Full() const { return ctx.ll() > limit; }
  // Header unless `rows` more rows stay above the page's `footer_row`
  // (print::FitsAboveFooter): a block that would pass the footer's row
  // starts on the next page.
  void Room(int rows, int footer_row) {
    if (!ctx.Fits(rows, footer_row)) header();
  }
  // Header when the page is full, then the continuation lines (title
  // without complement and "Continuação").
  void Continue();
  // "Fundamentação" and "Fundamentador" lines for INEX and DISP.
  void Justification(const std::string& cpf_sep = " - CPF: ");
};

// The winner line of the all-processes report for `bid` (`wide` false: the
// progress report's form, company trimmed, kind and number as stored).
std::string WinnerText(const BidRow& bid, const std::string& word, bool wide);
// "Vencedor.....:" and every winning row of the process's `bids` (as
// Bids gives them) from item 001 on; each row's value goes to `sum`. Page
// breaks call Continue.
void WinnerLines(BlockRun& run, const std::vector<BidRow>& bids,
                 const std::string& word, bool wide, bool stop_at_esc,
                 double* sum);
// "Participantes:" and the participant rows of `bids`, pregão style (every
// row without value, with its item) or item-000 style.
void ParticipantLines(BlockRun& run, const std::vector<BidRow>& bids,
                      const std::string& word, bool pregao, bool stop_at_esc);
// The newest progress entry of the process in the all-processes form
// (date, time, whole history, contact, phone, place), when dated.
void NewestEntryWide(print::ReportContext& ctx, const std::string& key);
// The start line of the all-processes (`monthly` false) or monthly form.
void StartLineWide(print::ReportContext& ctx, bool monthly);

}  // namespace vendarim::reports
