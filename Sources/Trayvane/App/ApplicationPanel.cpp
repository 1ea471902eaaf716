#include "Trayvane/App/ApplicationPanel.h"

#include "Trayvane/App/FileDialogLanguage.h"
#include "Trayvane/Windows/Sheet.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <system_error>
#include <vector>

namespace pellacor::app {

namespace {

// Moves every row of the dialog's grid one down and puts `line` across the
// new first row, above everything the dialog draws of its own.
void putAbove(QFileDialog& dialog, QWidget* line) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr) {
        line->hide();
        return;
    }
    struct Placed {
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> places(static_cast<std::size_t>(grid->count()));
    for (int i = 0; i < grid->count(); ++i) {
        auto& place = places[static_cast<std::size_t>(i)];
        grid->getItemPosition(i, &place.row, &place.column, &place.rowSpan, &place.columnSpan);
    }
    std::vector<QLayoutItem*> items;
    while (grid->count() > 0) {
        items.push_back(grid->takeAt(0));
    }
    for (int row = grid->rowCount() - 1; row >= 0; --row) {
        grid->setRowStretch(row + 1, grid->rowStretch(row));
    }
    grid->setRowStretch(0, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        grid->addItem(items[i], places[i].row + 1, places[i].column, places[i].rowSpan, places[i].columnSpan);
    }
    grid->addWidget(line, 0, 0, 1, std::max(1, grid->columnCount()));
}

// An application bundle is a folder to the file system, yet one item to a
// person: the dialog chooses it when it is double-clicked, when Return is
// pressed on it or when it is chosen with the button, and goes into any
// other folder instead. A long name the list cuts short shows whole where it
// is pointed at.
class BundleDialog final : public QFileDialog {
public:
    BundleDialog(const RuleApps::PanelRequest& request, const FileDialogFolders& folders)
        : QFileDialog(nullptr, QString::fromStdString(request.title),
                      QString::fromStdString(request.directory.string())) {
        setObjectName(ApplicationPanel::identifier);
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontResolveSymlinks);
        setFileMode(QFileDialog::Directory);
        setAcceptMode(QFileDialog::AcceptOpen);
        setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
        folders.apply(*this, {request.directory, folders.home});
        FileDialogLanguage::apply(*this);
        setWindowModality(Qt::ApplicationModal);

        auto* message = new QLabel(QString::fromStdString(request.message), this);
        message->setObjectName(ApplicationPanel::messageIdentifier);
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        message->setVisible(!request.message.empty());
        putAbove(*this, message);

        for (auto* view : {static_cast<QAbstractItemView*>(findChild<QListView*>("listView")),
                           static_cast<QAbstractItemView*>(findChild<QTreeView*>("treeView"))}) {
            if (view != nullptr) {
                view->installEventFilter(this);
                view->viewport()->installEventFilter(this);
            }
        }
        // Whatever else goes into a bundle (a style that opens an item on one
        // click, say) chooses it instead.
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& entered) {
            if (ApplicationPanel::isApplicationBundle(entered.toStdString())) {
                setDirectory(QString::fromStdString(
                    std::filesystem::path(entered.toStdString()).parent_path().string()));
                choose(entered);
            }
        });
        resize(720, 480);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() != 1 || files.front().isEmpty()) {
            return;
        }
        if (ApplicationPanel::isApplicationBundle(files.front().toStdString())) {
            choose(files.front());
            return;
        }
        std::error_code error;
        if (std::filesystem::is_directory(files.front().toStdString(), error)) {
            setDirectory(files.front());
        }
    }

    // The bundle chosen once the dialog ended; nothing when it was cancelled.
    std::optional<std::filesystem::path> chosen() const {
        return result() == QDialog::Accepted ? chosen_ : std::nullopt;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
            if (view != nullptr && showWholeName(*view, *static_cast<QHelpEvent*>(event))) {
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (view != nullptr && mouse->button() == Qt::LeftButton &&
                chooseBundle(view->indexAt(mouse->position().toPoint()))) {
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto* view = qobject_cast<QAbstractItemView*>(watched);
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (view != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                chooseBundle(view->currentIndex())) {
                return true;
            }
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // A name the list cut short to its column shows whole where it is pointed at.
    static bool showWholeName(QAbstractItemView& view, const QHelpEvent& event) {
        const QModelIndex index = view.indexAt(event.pos());
        if (!index.isValid() || index.column() != 0) {
            return false;
        }
        const QString name = index.data().toString();
        const int icon = view.iconSize().isValid() ? view.iconSize().width()
                                                   : view.style()->pixelMetric(QStyle::PM_SmallIconSize);
        // The icon, and a margin either side of it and of the name.
        const int room = view.visualRect(index).width() - icon - 4 * textMargin;
        if (view.fontMetrics().horizontalAdvance(name) <= room) {
            return false;
        }
        QToolTip::showText(event.globalPos(), name, view.viewport());
        return true;
    }

    static constexpr int textMargin = 3;

    // Chooses the item when it is an application bundle.
    bool chooseBundle(const QModelIndex& index) {
        if (!index.isValid()) {
            return false;
        }
        const QString path = index.sibling(index.row(), 0).data(QFileSystemModel::FilePathRole).toString();
        if (path.isEmpty() || !ApplicationPanel::isApplicationBundle(path.toStdString())) {
            return false;
        }
        choose(path);
        return true;
    }

    // The answer is the bundle itself, whatever the name field or the
    // selection say by then.
    void choose(const QString& bundle) {
        chosen_ = std::filesystem::path(bundle.toStdString());
        done(QDialog::Accepted);
    }

    std::optional<std::filesystem::path> chosen_;
};

} // namespace

bool ApplicationPanel::isApplicationBundle(const std::filesystem::path& path) {
    std::filesystem::path bundle = path;
    if (!bundle.has_filename()) {
        bundle = bundle.parent_path();
    }
    std::error_code error;
    return bundle.extension() == ".app" && std::filesystem::is_directory(bundle, error);
}

RuleApps::Panel ApplicationPanel::fileDialog(FileDialogFolders folders) {
    return [folders = std::move(folders)](const RuleApps::PanelRequest& request,
                                          RuleApps::PanelCompletion completion) -> RuleApps::PanelDismiss {
        auto* dialog = new BundleDialog(request, folders);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [dialog, completion = std::move(completion)](int) { completion(dialog->chosen()); });
        // Modal to the whole program, yet without an event loop of its own;
        // the program comes forward with its panel, and the keyboard goes
        // back to the sheet it was chosen from when it closes.
        returnFocusOnClose(*dialog);
        dialog->show();
        // Taken away, it answers nobody.
        return frontAndDismissal(*dialog);
    };
}

} // namespace pellacor::app
