#include "reports/ReportDocument.h"

#include "core/SaveFileCommit.h"
#include "core/VorlanError.h"
#include "reports/ExtensionTableModel.h"
#include "reports/HeatMapModel.h"
#include "reports/ReportText.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace ReportDocument {

namespace {
// These are not real locations; QTextDocument finds them among the resources that writePdf adds.
const QString kDayChart = QStringLiteral("report://chRelDia");
const QString kDurationChart = QStringLiteral("report://chRelDuracao");

QString cell(const QString &text, const QString &attributes = {})
{
    // Only the text is escaped; attributes are inserted as given, so callers pass fixed markup and
    // colour names.
    return QStringLiteral("<td %1>%2</td>").arg(attributes, text.toHtmlEscaped());
}

QString heatMap(const ReportData &data, HeatMapModel::Measure measure, const QString &title)
{
    // A temporary model gives the same cell text, background and foreground as the on-screen map.
    // For Calls, setMeasure changes nothing and the scale from setData stands; for Unanswered, it
    // recomputes the scale.
    HeatMapModel model;
    model.setData(data);
    model.setMeasure(measure);
    QString html = QStringLiteral("<h3>%1</h3><table border='1' cellspacing='0' cellpadding='1' "
                                  "style='font-size:6pt'><tr><th></th>")
                       .arg(title.toHtmlEscaped());
    for (const QString &h : ReportText::hourNames())
        html += QStringLiteral("<th>%1</th>").arg(h);
    html += QStringLiteral("</tr>");
    for (int d = 0; d < model.rowCount(); ++d) {
        html += QStringLiteral("<tr><th>%1</th>")
                    .arg(ReportText::weekdayNames().at(d).toHtmlEscaped());
        for (int h = 0; h < model.columnCount(); ++h) {
            const QModelIndex i = model.index(d, h);
            // QColor::name gives the #rrggbb form, which serves directly as bgcolor and as a CSS
            // color.
            const QColor back = model.data(i, Qt::BackgroundRole).value<QColor>();
            const QColor fore = model.data(i, Qt::ForegroundRole).value<QColor>();
            html += cell(model.data(i).toString(),
                         QStringLiteral("align='center' bgcolor='%1' style='color:%2'")
                             .arg(back.name(), fore.name()));
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}
} // namespace

QString html(const ReportData &data)
{
    const ReportFilter &f = data.filter;
    QString out
        = QStringLiteral("<html><body style='font-size:9pt'><h2>Relatório de ligações</h2>");
    out += QStringLiteral("<p>Período: %1 a %2<br/>Ramal: %3</p>")
               .arg(ReportText::date(f.from), ReportText::date(f.to),
                    f.extension.isEmpty() ? QStringLiteral("todos") : f.extension.toHtmlEscaped());
    out += QStringLiteral("<table cellpadding='2'>");
    // Each name/value pair from ReportText::figures becomes one row, with the value right-aligned.
    for (const auto &[name, value] : ReportText::figures(data))
        out += QStringLiteral("<tr>") + cell(name) + cell(value, QStringLiteral("align='right'"))
            + QStringLiteral("</tr>");
    out += QStringLiteral("</table>");
    // A width of 640 fixes the printed size whatever the image's pixel size.
    out += QStringLiteral("<p><img src='%1' width='640'/></p><p><img src='%2' width='640'/></p>")
               .arg(kDayChart, kDurationChart);

    out += QStringLiteral(
        "<h3>Por ramal</h3><table border='1' cellspacing='0' cellpadding='2'><tr>");
    for (const QString &t : ExtensionTableModel::titles())
        out += QStringLiteral("<th>%1</th>").arg(t.toHtmlEscaped());
    out += QStringLiteral("</tr>");
    ExtensionTableModel rows;
    // Reading through the model keeps the PDF's columns and formatting the same as the table
    // model's.
    rows.setRows(data.extensions);
    for (int r = 0; r < rows.rowCount(); ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < rows.columnCount(); ++c)
            out += cell(rows.data(rows.index(r, c)).toString(),
                        c ? QStringLiteral("align='right'") : QString());
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>");
    out += heatMap(data, HeatMapModel::Measure::Calls, QStringLiteral("Ligações por dia e hora"));
    out += heatMap(data, HeatMapModel::Measure::Unanswered,
                   QStringLiteral("Não atendidas por dia e hora"));
    return out + QStringLiteral("</body></html>");
}

void writePdf(const ReportData &data, const QImage &dayChart, const QImage &durationChart,
              const QString &fileName)
{
    QSaveFile file(fileName);
    auto failed = [&] {
        return VorlanError(QStringLiteral("Não foi possível gravar o arquivo %1: %2\r\n"
                                          "Nenhum arquivo foi gravado.")
                               .arg(fileName, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // The page is A4 with 15 mm margins at 300 dpi, which sets the area the document is laid
        // out into.
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Relatório de ligações"));
        writer.setCreator(QStringLiteral("Vorlan Client"));
        QTextDocument document;
        // The images are added before the HTML, so the img tags find them by URL.
        document.addResource(QTextDocument::ImageResource, QUrl(kDayChart), dayChart);
        document.addResource(QTextDocument::ImageResource, QUrl(kDurationChart), durationChart);
        document.setHtml(html(data));
        document.print(&writer);
    }
    // A non-empty result from commit counts as failure and throws the same error as a failed open.
    if (!SaveFileCommit::commit(file).isEmpty())
        throw failed();
}

} // namespace ReportDocument
