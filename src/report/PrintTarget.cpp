#include "PrintTarget.h"

#include <QPaintEngine>
#include <QPrinter>

bool PrintTarget::isPdfFile(const QPrinter &printer)
{
    // While the preview is painted, the printer's engine is the preview's, which records pictures.
    const QPaintEngine *engine = printer.paintEngine();
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() && engine &&
           engine->type() != QPaintEngine::Picture;
}
