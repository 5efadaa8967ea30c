#pragma once

#include "rest/rpc_registry.h"

namespace veltrano::billing {

// Adds the finance page's read procedures, over the invoices and the cash book of the caller's
// current clinic (and its root, where those rows are filed), as the table reads reach them:
//   finance_invoice_figures  the invoice cards and the outstanding breakdown's figures;
//   finance_invoice_page     a page of the invoice list, with each row's patient and amount owed;
//   finance_ledger_page      a page of the cash book;
//   finance_ledger_totals    money in, money out and the net of the cash book.
// The figures are counted here from the rows, so the page never reads every row to add them,
// and the lists are read a page at a time as they are shown.
void register_finance_figures(rest::rpc_registry& registry);

}  // namespace veltrano::billing
