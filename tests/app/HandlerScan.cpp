#include "HandlerScan.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace HandlerScan {
namespace {

// What throws, seen in a body: a throw of its own, or the routines of ours
// that report their failures by throwing.
const QRegularExpression &throwing()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\bthrow\b|\bSettingsStore\b|\bConversions::to|\bCommentUpdate::save|)"
        R"(\bWaveRepair::repair|\bHeaderRepair::|\bResultExport::exportAll|\bCsvExport::write|)"
        R"(\bChatEndpoint::|\bStartupSettings::read|\bm_model->(value|column|readMore)\()"));
    return re;
}

// text with its comments blanked (line breaks kept), so that an apostrophe
// or a brace in a comment is not read as code.
QString withoutComments(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < out.size() && out.at(i) != c && out.at(i) != QLatin1Char('\n'); ++i) {
                if (out.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (out.mid(i, 2) == QLatin1String("//")) {
            for (; i < out.size() && out.at(i) != QLatin1Char('\n'); ++i)
                out[i] = QLatin1Char(' ');
        } else if (out.mid(i, 2) == QLatin1String("/*")) {
            for (; i < out.size() && out.mid(i, 2) != QLatin1String("*/"); ++i) {
                if (out.at(i) != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
            }
            if (i < out.size())
                out.replace(i, 2, QStringLiteral("  "));
            ++i;
        }
    }
    return out;
}

bool isGuarded(const QString &body)
{
    return body.contains(QLatin1String("guarded")) || body.contains(QLatin1String("try {"));
}

// The text from open (an opening bracket) to its match, brackets excluded;
// empty when unbalanced. Strings and characters are skipped.
QString balanced(const QString &text, qsizetype open, qsizetype *end = nullptr)
{
    const QChar opening = text.at(open);
    const QChar closing = opening == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('}');
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < text.size() && text.at(i) != c; ++i) {
                if (text.at(i) == QLatin1Char('\\'))
                    ++i;
            }
            continue;
        }
        if (c == opening)
            ++depth;
        else if (c == closing && --depth == 0) {
            if (end)
                *end = i;
            return text.mid(open + 1, i - open - 1);
        }
    }
    return {};
}

// The handler among a call's arguments: the last one at the top level, or
// the one before a connection type.
QString handlerArgument(const QString &args)
{
    QStringList top;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QChar c = args.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < args.size() && args.at(i) != c; ++i) {
                if (args.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            top << args.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    top << args.mid(start).trimmed();
    if (top.size() > 1 && top.last().startsWith(QLatin1String("Qt::")))
        top.removeLast();
    return top.last();
}

// The body of Class::method as defined in definitions; empty when it has
// none there (a signal, or a function of another folder).
QString memberBody(const QString &definitions, const QString &member)
{
    const QRegularExpression head(QRegularExpression::escape(member)
                                  + QStringLiteral(R"(\([^;{]*\)\s*(const\s*)?\{)"));
    const QRegularExpressionMatch m = head.match(definitions);
    if (!m.hasMatch())
        return {};
    return balanced(definitions, m.capturedEnd() - 1);
}

} // namespace

QStringList unguardedHandlersIn(const QString &fileName, const QString &text,
                                const QString &definitions)
{
    QStringList found;
    static const QRegularExpression call(QStringLiteral(R"((?<![\w.>])connect\()"));
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString args = balanced(text, m.capturedEnd() - 1);
        const QString handler = handlerArgument(args);
        if (handler.isEmpty() || handler.contains(QLatin1String("guardedSlot")))
            continue;
        QString body;
        if (handler.startsWith(QLatin1Char('['))) {
            const qsizetype brace = handler.indexOf(QLatin1Char('{'));
            body = brace < 0 ? QString() : balanced(handler, brace);
        } else if (handler.startsWith(QLatin1Char('&'))) {
            body = memberBody(definitions, handler.mid(1));
        }
        if (body.isEmpty() || isGuarded(body) || !body.contains(throwing()))
            continue;
        const int line = int(text.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
        found << QStringLiteral("%1:%2 %3").arg(fileName).arg(line).arg(handler.left(60));
    }
    return found;
}

QStringList unguardedHandlers(const QString &root, const QStringList &folders)
{
    // The main window connects the handlers of every folder: a member's body
    // is looked up in all of them.
    QStringList names;
    QStringList texts;
    for (const QString &folder : folders) {
        QDirIterator files(root + QLatin1Char('/') + folder, { QStringLiteral("*.cpp") },
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            names << file.fileName().mid(root.size() + 1);
            texts << withoutComments(QString::fromUtf8(file.readAll()));
        }
    }
    const QString definitions = texts.join(QLatin1Char('\n'));
    QStringList found;
    for (qsizetype i = 0; i < names.size(); ++i)
        found << unguardedHandlersIn(names.at(i), texts.at(i), definitions);
    return found;
}

} // namespace HandlerScan
