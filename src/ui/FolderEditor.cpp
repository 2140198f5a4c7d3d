/*
 * Builds the shared-folders tab: a four-column list above a folder group, a login group and the
 * add and remove buttons, with a hint line at the bottom. The list is the only store of rows:
 * SetRows fills it and Rows reads it back, while the edit fields are copies made on selection and
 * written back by Add. editMode_ and editIndex_ tie the fields to one row, and Reset clears both
 * of them along with the fields. Each password lives in the password column's user role, its cell
 * text being only a mask.
 */
#include "ui/FolderEditor.h"

#include <QCheckBox>
#include <QEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/Artwork.h"
#include "ui/CoreText.h"

namespace tolvex::ui {
namespace {

// The index of "Hasło:" among the four header columns.
constexpr int kPasswordColumn = 3;
// What the list shows for a password: the same for every one, so not even its length shows.
const QString kMaskedPassword = QStringLiteral("••••••");
// The real password of a row, beside its masked text.
constexpr int kPasswordRole = Qt::UserRole;

// The password column keeps the real text under kPasswordRole and shows the mask, or nothing when
// it is empty, so an empty password still differs from a set one; other columns take their text as
// it is.
void SetRowTexts(QTreeWidgetItem* item, const QStringList& texts) {
    for (int column = 0; column < texts.size(); ++column) {
        if (column == kPasswordColumn) {
            item->setData(column, kPasswordRole, texts[column]);
            item->setText(column, texts[column].isEmpty() ? QString() : kMaskedPassword);
        } else {
            item->setText(column, texts[column]);
        }
    }
}

// Reads the role, not text(), which would give the mask.
QString Password(const QTreeWidgetItem* item) { return item->data(kPasswordColumn, kPasswordRole).toString(); }

// The caption's & marks the shortcut, which reaches the edit through the label's buddy; the
// accessible name drops it, e.g. "Lo&gin:" becomes "Login:".
QLineEdit* LabelledEdit(const char* name, const QString& caption, QGridLayout* grid, int row, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

}  // namespace

FolderEditor::FolderEditor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sharingTab"));
    auto* intro = new QLabel(QStringLiteral("Wybierz foldery, które chcesz udostępnić w internecie."), this);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("folderList"));
    list_->setAccessibleName(QStringLiteral("Udostępnione foldery:"));
    list_->setHeaderLabels({QStringLiteral("Udostępnione foldery:"), QStringLiteral("Nazwa w linku:"),
                            QStringLiteral("Login:"), QStringLiteral("Hasło:")});
    // Widths in pixels for the four columns, in header order.
    const int widths[] = {260, 150, 90, 88};
    for (int column = 0; column < 4; ++column) {
        list_->setColumnWidth(column, widths[column]);
    }
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No editing in place: a row changes only through the fields and "Dodaj".
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Selecting a row loads it into the fields and switches to edit mode.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &FolderEditor::OnSelectionChanged);

    auto* folderGroup = new QGroupBox(QStringLiteral("Folder"), this);
    auto* folderGrid = new QGridLayout(folderGroup);
    path_ = LabelledEdit("folderPathEdit", QStringLiteral("Ś&cieżka do folderu:"), folderGrid, 0, folderGroup);
    auto* browse = new QToolButton(folderGroup);
    browse->setObjectName(QStringLiteral("browseFolderButton"));
    browse->setIcon(ArtworkIcon(QStringLiteral("windows/browse-folder.svg")));
    browse->setAccessibleName(QStringLiteral("Wybieranie folderu"));
    browse->setToolTip(QStringLiteral("Wybieranie folderu"));
    connect(browse, &QToolButton::clicked, this, &FolderEditor::Browse);
    folderGrid->addWidget(browse, 0, 2);
    linkName_ = LabelledEdit("linkNameEdit", QStringLiteral("Nazwa w &linku:"), folderGrid, 1, folderGroup);

    auto* loginGroup = new QGroupBox(QStringLiteral("Autoryzacja"), this);
    auto* loginGrid = new QGridLayout(loginGroup);
    login_ = LabelledEdit("loginEdit", QStringLiteral("Lo&gin:"), loginGrid, 0, loginGroup);
    password_ = LabelledEdit("passwordEdit", QStringLiteral("&Hasło:"), loginGrid, 1, loginGroup);
    // The field starts masked; the "Pokaż" box switches between Normal and Password echo.
    password_->setEchoMode(QLineEdit::Password);
    auto* showPassword = new QCheckBox(QStringLiteral("Po&każ"), loginGroup);
    showPassword->setObjectName(QStringLiteral("showPasswordCheck"));
    connect(showPassword, &QCheckBox::toggled, this,
            [this](bool shown) { password_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    loginGrid->addWidget(showPassword, 2, 1);
    // A login over plain HTTP crosses the network readable: said while it is typed.
    loginWarning_ = new QLabel(QStringLiteral("Bez HTTPS login i hasło przejdą przez sieć jawnie, do odczytania."),
                               loginGroup);
    loginWarning_->setObjectName(QStringLiteral("loginWarning"));
    loginWarning_->setWordWrap(true);
    loginWarning_->hide();
    loginGrid->addWidget(loginWarning_, 3, 0, 1, 2);
    // The warning is checked again on every change to the login and on every SetHttpsOn.
    connect(login_, &QLineEdit::textChanged, this, &FolderEditor::ShowLoginWarning);
    // The filter makes Enter in any of these four fields act as "Dodaj".
    for (QLineEdit* field : {path_, linkName_, login_, password_}) {
        field->installEventFilter(this);
    }

    auto* add = new QPushButton(QStringLiteral("Doda&j"), this);
    add->setObjectName(QStringLiteral("addButton"));
    connect(add, &QPushButton::clicked, this, &FolderEditor::Add);
    auto* remove = new QPushButton(QStringLiteral("&Usuń"), this);
    remove->setObjectName(QStringLiteral("removeButton"));
    connect(remove, &QPushButton::clicked, this, &FolderEditor::Remove);

    help_ = new QLabel(this);
    help_->setObjectName(QStringLiteral("linkNameHelp"));
    help_->setTextFormat(Qt::PlainText);
    help_->setWordWrap(true);
    // Dimmed as the palette dims a hint, light or dark.
    help_->setForegroundRole(QPalette::PlaceholderText);
    // Starts with the placeholder address until the caller gives one.
    SetVisitorAddress(QString());

    auto* editorRow = new QHBoxLayout;
    // Stretch factors 3 and 2 give the folder group the larger share of the row.
    editorRow->addWidget(folderGroup, 3);
    editorRow->addWidget(loginGroup, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    editorRow->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(intro);
    // The list takes the spare height.
    layout->addWidget(list_, 1);
    layout->addLayout(editorRow);
    layout->addWidget(help_);
}

// Each SharedFolderRow field fills one column in order; Reset afterwards ends any edit mode, since
// the old index may now point at another row.
void FolderEditor::SetRows(const std::vector<app::SharedFolderRow>& rows) {
    list_->clear();
    for (const app::SharedFolderRow& row : rows) {
        auto* item = new QTreeWidgetItem;
        SetRowTexts(item, {FromCoreText(row.Path), FromCoreText(row.LinkName), FromCoreText(row.Login),
                           FromCoreText(row.Password)});
        list_->addTopLevelItem(item);
    }
    Reset();
}

// Columns 0 to 2 are read as shown and the password from its role; rows come back in list order.
std::vector<app::SharedFolderRow> FolderEditor::Rows() const {
    std::vector<app::SharedFolderRow> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        rows.push_back({ToCoreText(item->text(0)), ToCoreText(item->text(1)), ToCoreText(item->text(2)),
                        ToCoreText(Password(item))});
    }
    return rows;
}

// Back to add mode: index 0 means nothing while editMode_ is false.
void FolderEditor::Reset() {
    editMode_ = false;
    editIndex_ = 0;
    path_->clear();
    linkName_->clear();
    login_->clear();
    password_->clear();
    // The list's signals are held while its selection is cleared, so no selection handler runs
    // during the reset.
    const QSignalBlocker quiet(list_);
    list_->clearSelection();
    list_->setCurrentItem(nullptr);
}

void FolderEditor::OnSelectionChanged() {
    // Losing the selection changes nothing: the editor keeps its mode, row and fields.
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    QTreeWidgetItem* item = selected.first();
    editMode_ = true;
    // This top-level index is what Add and Remove use later.
    editIndex_ = list_->indexOfTopLevelItem(item);
    path_->setText(item->text(0));
    linkName_->setText(item->text(1));
    login_->setText(item->text(2));
    password_->setText(Password(item));
}

void FolderEditor::Add() {
    const QStringList texts = {path_->text(), linkName_->text(), login_->text(), password_->text()};
    // In edit mode the row at editIndex_ is overwritten; outside edit mode, or when that index no
    // longer exists, a new row goes at the end, e.g. 3 rows and editIndex_ 5 append a fourth.
    QTreeWidgetItem* row = editMode_ ? list_->topLevelItem(editIndex_) : nullptr;
    if (row == nullptr) {
        row = new QTreeWidgetItem;
        list_->addTopLevelItem(row);
    }
    SetRowTexts(row, texts);
    Reset();
}

void FolderEditor::Remove() {
    // Outside edit mode no row is meant, so none is removed (not silently the first one).
    if (editMode_ && editIndex_ < list_->topLevelItemCount()) {
        // takeTopLevelItem detaches the row and hands it over, so it is deleted here.
        delete list_->takeTopLevelItem(editIndex_);
    }
    Reset();
}

QString FolderEditor::ChooserStart() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Many systems have no desktop folder (or it was never made): the home folder then.
    return !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

QString FolderEditor::ChooseFolder(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Wybieranie folderu"), ChooserStart(),
                                             QFileDialog::ShowDirsOnly);
}

void FolderEditor::SetVisitorAddress(const QString& address) {
    const QString base = address.isEmpty() ? QStringLiteral("http://twój_IP/") : address;
    help_->setText(QStringLiteral("Nazwa w linku - Np. gdy wpiszemy moj_folder to link będzie wyglądać tak: ") + base +
                   QStringLiteral("moj_folder/"));
}

// Stores the flag, then checks the warning again at once.
void FolderEditor::SetHttpsOn(bool on) {
    httpsOn_ = on;
    ShowLoginWarning();
}

// Shown only without HTTPS and with a login that is not blank after trimming, so "  " counts as no
// login.
void FolderEditor::ShowLoginWarning() { loginWarning_->setVisible(!httpsOn_ && !login_->text().trimmed().isEmpty()); }

bool FolderEditor::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the folder's fields takes the row in ("Dodaj") instead of pressing the dialog's
    // OK with the typed row left out.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is consumed, so neither the line edit nor the dialog sees it.
            Add();
            return true;
        }
    }
    // Every other event goes to the base handler.
    return QWidget::eventFilter(watched, event);
}

void FolderEditor::Browse() {
    // The chooser can be replaced through SetFolderChooser; an empty answer (a cancel) leaves the
    // fields as they were.
    QString folder = chooser_(this);
    if (folder.isEmpty()) {
        return;
    }
    // The link name suggested is the last segment: "/srv/Filmy/Nowe" gives "Nowe", "/" nothing.
    while (folder.size() > 1 && folder.endsWith('/')) {
        folder.chop(1);
    }
    path_->setText(folder);
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole text; for "/" it takes
    // nothing.
    linkName_->setText(folder.mid(folder.lastIndexOf('/') + 1));
}

}  // namespace tolvex::ui
