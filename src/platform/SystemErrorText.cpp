#include "platform/SystemErrorText.h"

#include "platform/CodePage.h"

#include <cerrno>

namespace {

struct TReason {
    int Error;
    const char* English;
    const char* Russian; // UTF-8 here, converted when shown
};

// The errors that opening, reading, writing, renaming and removing files
// and folders, a device's requests and waiting for a process can give.
// Linux gives EAGAIN for EWOULDBLOCK, ENOTSUP for EOPNOTSUPP and EDEADLK
// for EDEADLOCK: one row each.
constexpr TReason Reasons[] = {
    {EPERM, "Operation not permitted", "операция не разрешена"},
    {ENOENT, "No such file or directory", "нет такого файла или папки"},
    {ESRCH, "No such process", "нет такого процесса"},
    {EINTR, "Interrupted system call", "системный вызов прерван"},
    {EIO, "Input/output error", "ошибка ввода-вывода"},
    {ENXIO, "No such device or address", "нет такого устройства или адреса"},
    {E2BIG, "Argument list too long", "слишком длинный список аргументов"},
    {ENOEXEC, "Exec format error", "неверный формат исполняемого файла"},
    {EBADF, "Bad file descriptor", "неверный дескриптор файла"},
    {ECHILD, "No child processes", "нет дочерних процессов"},
    {EAGAIN, "Resource temporarily unavailable", "ресурс временно недоступен"},
    {ENOMEM, "Cannot allocate memory", "недостаточно памяти"},
    {EACCES, "Permission denied", "доступ запрещён"},
    {EFAULT, "Bad address", "неверный адрес"},
    {EBUSY, "Device or resource busy", "устройство или ресурс заняты"},
    {EEXIST, "File exists", "файл уже существует"},
    {EXDEV, "Invalid cross-device link", "ссылка между разными устройствами недопустима"},
    {ENODEV, "No such device", "нет такого устройства"},
    {ENOTDIR, "Not a directory", "часть пути не является папкой"},
    {EISDIR, "Is a directory", "это папка"},
    {EINVAL, "Invalid argument", "недопустимый аргумент"},
    {ENFILE, "Too many open files in system", "слишком много открытых файлов в системе"},
    {EMFILE, "Too many open files", "слишком много открытых файлов"},
    {ENOTTY, "Inappropriate ioctl for device", "устройство не поддерживает этот запрос"},
    {ETXTBSY, "Text file busy", "исполняемый файл занят"},
    {EFBIG, "File too large", "файл слишком велик"},
    {ENOSPC, "No space left on device", "на устройстве не осталось места"},
    {ESPIPE, "Illegal seek", "недопустимое позиционирование"},
    {EROFS, "Read-only file system", "файловая система только для чтения"},
    {EMLINK, "Too many links", "слишком много ссылок"},
    {EPIPE, "Broken pipe", "канал разорван"},
    {ERANGE, "Numerical result out of range", "результат вне допустимого диапазона"},
    {EDEADLK, "Resource deadlock avoided", "предотвращена взаимная блокировка"},
    {ENAMETOOLONG, "File name too long", "слишком длинное имя файла"},
    {ENOLCK, "No locks available", "нет свободных блокировок"},
    {ENOSYS, "Function not implemented", "функция не реализована"},
    {ENOTEMPTY, "Directory not empty", "папка не пуста"},
    {ELOOP, "Too many levels of symbolic links", "слишком много уровней символических ссылок"},
    {EOVERFLOW, "Value too large for defined data type", "значение слишком велико для своего типа данных"},
    {EILSEQ, "Invalid or incomplete multibyte or wide character", "недопустимый или неполный многобайтовый символ"},
    {ENOTSUP, "Operation not supported", "операция не поддерживается"},
    {ETIMEDOUT, "Connection timed out", "время ожидания истекло"},
    {ESTALE, "Stale file handle", "устаревший дескриптор файла"},
    {EDQUOT, "Disk quota exceeded", "превышена дисковая квота"},
    {ENOMEDIUM, "No medium found", "носитель не найден"},
    {ECANCELED, "Operation canceled", "операция отменена"},
};

} // namespace

std::string SystemErrorText(int error, char language)
{
    const bool russian = language == 'R';
    for (const TReason& r : Reasons)
        if (r.Error == error)
            return russian ? Utf8ToCp1251(r.Russian) : std::string(r.English);
    return (russian ? Utf8ToCp1251("системная ошибка ") : std::string("System error ")) + std::to_string(error);
}
