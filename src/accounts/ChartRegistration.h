#pragma once
// The registration of ledgers (kind "m", nature costs or revenues) and
// ordinary accounts (kind "cc", filed under a ledger whose nature they take)
// under the next code of counter "conto".
#include <QString>
#include <QStringList>

enum class ChartEntryResult {
    Registered,
    EmptyName,      // "Non è stata inserita nessuna descrizione"
    NameTaken,      // "Descrizione già registrata"
    NoLedger,       // "Non è stato associato nessun mastro"
    LedgerDeleted,  // the ledger chosen was deleted on another workstation: nothing written
    Failed,         // an archive failure, already reported; nothing written
};

// The ledger names, in the order of the kind index.
QStringList ReadLedgerNames();

// Registers a ledger (`ledger` true; `costs` chooses the nature) or an
// account under the ledger named `ledgerName`. The name is looked up as
// typed and stored without leading and trailing blanks. The counter and the
// record are written together or not at all: a code found taken, or any
// other failure, is reported (position 194 for the insert) and leaves the
// counter as it was. `code` receives the new code. The ledger is looked up
// again inside the group, where its deletion cannot land in between: gone
// since it was chosen, the account is refused (LedgerDeleted).
ChartEntryResult RegisterChartAccount(const QString& name, bool ledger, bool costs, const QString& ledgerName,
                                      QString* code = nullptr);

// Shows the message of a refused registration (beep first); LedgerDeleted
// names `ledgerName`: "Il mastro «COSTI» è stato cancellato su un'altra
// postazione".
void ShowChartEntryRefusal(ChartEntryResult result, const QString& ledgerName = QString());
