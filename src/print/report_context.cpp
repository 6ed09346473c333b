/*
 * Implements ReportContext by delegation. The counters are private names in the interpreter frame,
 * the output opens and closes through RELATORIO, text goes to the printer device, and totals are
 * kept as whole cents. The constructor records the uncaught-exception count and the outer declared
 * title. The destructor uses that count to choose between Discard and Close, then puts the outer
 * title back.
 */
#include "print/report_context.h"

#include <cmath>
#include <vector>

#include "expr/interpreter.h"
#include "os/files.h"
#include "print/device.h"
#include "print/front_end.h"
#include "print/report_files.h"

namespace vendarim::print {
namespace {

using expr::Value;

expr::Names& Names() { return expr::Interpreter::Get().names(); }

Result<Value> CallRelatorio(std::vector<Value> args) {
  // The vector outlives the call, so the Args view over its data stays valid.
  return Relatorio(expr::Args(args.data(), args.size()));
}

}  // namespace

ReportContext::ReportContext(bool landscape, std::string title)
    : frame_(Names()),
      landscape_(landscape),
      uncaught_(std::uncaught_exceptions()),
      outer_title_(DeclaredTitle()) {
  SetDeclaredTitle(std::move(title));
  frame_.Declare("LL", Value::Number(100));
  frame_.Declare("NPAG", Value::Number(0));
  frame_.Declare("NMAXPROW", Value::Number(0));
  auto opened = CallRelatorio(
      {Value::Number(1), Value(), Value(), Value(), Value::Number(4)});
  // A failed or non-number result counts as 0, meaning cancelled.
  output_ = opened.ok() && opened->is_number()
                ? static_cast<int>(opened->number())
                : 0;
}

ReportContext::~ReportContext() {
  if (!closed_) {
    // The count is higher only when an exception that started after construction is unwinding this
    // object.
    if (std::uncaught_exceptions() > uncaught_) {
      Discard();
    } else {
      (void)Close();
    }
  }
  SetDeclaredTitle(std::move(outer_title_));
}

int ReportContext::ll() const { return static_cast<int>(Names().Number("LL")); }
void ReportContext::set_ll(int row) {
  Names().Assign("LL", Value::Number(row));
}
int ReportContext::npag() const {
  return static_cast<int>(Names().Number("NPAG"));
}
void ReportContext::set_npag(int page) {
  Names().Assign("NPAG", Value::Number(page));
}
int ReportContext::page_length() const {
  return static_cast<int>(Names().Number("NMAXPROW"));
}
void ReportContext::set_page_length(int rows) {
  Names().Assign("NMAXPROW", Value::Number(rows));
}

int ReportContext::MaxProw() {
  std::vector<Value> args = {Value::Logical(landscape_)};
  auto& registry = expr::Interpreter::Get().registry();
  // MAXPROW is optional, and a failed or non-number result keeps the current page length.
  if (registry.Contains("MAXPROW")) {
    auto rows = registry.Call("MAXPROW", expr::Args(args.data(), args.size()));
    if (rows.ok() && rows->is_number()) {
      set_page_length(static_cast<int>(rows->number()));
    }
  }
  return page_length();
}

void ReportContext::SayAt(int row, int col, std::string_view markup) {
  ThePrinterDevice().Say(row, col, markup);
}

void ReportContext::SayDataAt(int row, int col, std::string_view data) {
  ThePrinterDevice().SayData(row, col, data);
}

void ReportContext::Add(const std::string& total, double value) {
  // Adding 0.1 and then 0.2 stores 10 + 20 = 30 cents, so Total gives exactly 0.30.
  cents_[total] += std::llround(value * 100);
}

double ReportContext::Total(const std::string& total) const {
  auto it = cents_.find(total);
  // A total never added, or one that was reset, reads as 0.
  return it == cents_.end() ? 0 : static_cast<double>(it->second) / 100;
}

Status ReportContext::Close() {
  if (closed_) return Status::Ok();
  // The flag is set before the call, so a failed close is not repeated by the destructor.
  closed_ = true;
  auto closed = CallRelatorio({Value::Number(0), Value::Logical(landscape_)});
  return closed.ok() ? Status::Ok() : closed.status();
}

void ReportContext::Discard() {
  closed_ = true;
  // A cancelled output: the closing call closes the device and deletes the
  // capture without handing anything over.
  Names().SetPublic("NSAIDA", Value::Number(0));
  (void)CallRelatorio({Value::Number(0), Value::Logical(landscape_)});
}

}  // namespace vendarim::print
