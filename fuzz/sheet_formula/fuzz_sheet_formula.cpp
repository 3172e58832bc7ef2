// The sheet's formula parser: the input's pieces (cut at lines "====") are
// the formulas of A1, A2, A3 and A4, which may refer to one another; each
// cell is shown, as the grid shows it.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::NeedGuiApplication();
    SheetData sheet;
    const QList<QByteArray> formulas = fuzzing::Pieces(fuzzing::Bytes(data, size), 4);
    for (int i = 0; i < formulas.size(); ++i) sheet.SetFormula(i + 1, 1, QString::fromUtf8(formulas[i]));
    sheet.SetNumber(1, 2, 2.5);
    fuzzing::ShowEveryCell(sheet);
    double value = 0;
    for (const QByteArray& formula : formulas) (void)sheet.Evaluate(QString::fromUtf8(formula), value);
    return 0;
}
