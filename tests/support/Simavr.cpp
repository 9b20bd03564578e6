/*
 * Runs AVR programs on simavr and reads the chip's state back. With TRELMIX_HAVE_SIMAVR defined
 * the methods work on one avr_t; otherwise stubs with the same signatures let the tests build and
 * skip. The order is to construct, check Ok(), load code, step, then read state: past the
 * constructor and destructor the methods use Avr without testing it. How a program ended is kept
 * in the avr_t's own state field, which Step() completes and the queries read.
 */
#include "Simavr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifdef TRELMIX_HAVE_SIMAVR
extern "C" {
#include <avr_adc.h>
#include <avr_eeprom.h>
#include <avr_ioport.h>
#include <sim_avr.h>
#include <sim_hex.h>
}

// Keeps simavr's types out of the header. Avr stays null when the chip name is unknown.
struct TSimavr::TImpl {
    avr_t* Avr = nullptr;
};

bool TSimavr::Available() { return true; }

TSimavr::TSimavr(const std::string& mcu, std::uint32_t frequency) : impl_(std::make_unique<TImpl>())
{
    impl_->Avr = avr_make_mcu_by_name(mcu.c_str());
    if (!impl_->Avr)
        return;
    avr_init(impl_->Avr);
    // Set after avr_init(), which puts in a default frequency of its own.
    impl_->Avr->frequency = frequency;
    impl_->Avr->log = 0;
}

TSimavr::~TSimavr()
{
    if (impl_->Avr) {
        avr_terminate(impl_->Avr);
        // avr_terminate() releases what the chip holds but not the avr_t itself.
        std::free(impl_->Avr);
    }
}

bool TSimavr::Ok() const { return impl_->Avr != nullptr; }

void TSimavr::LoadFlash(const std::vector<std::uint8_t>& bytes, std::uint32_t byteAddress)
{
    // avr_loadcode() takes a pointer to non-const bytes, hence the copy.
    std::vector<std::uint8_t> copy(bytes);
    avr_loadcode(impl_->Avr, copy.data(), static_cast<std::uint32_t>(copy.size()), byteAddress);
}

void TSimavr::LoadWords(const std::vector<std::uint16_t>& words, std::uint32_t wordAddress)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        // Low byte first: 0x9588 becomes 0x88, 0x95. The word address doubles too, so word 0x100
        // is byte 0x200.
        bytes.push_back(static_cast<std::uint8_t>(w));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    LoadFlash(bytes, 2 * wordAddress);
}

bool TSimavr::LoadHex(const std::string& hexText)
{
    // simavr reads HEX only from a file.
    char path[] = "/tmp/trelmix-simavr-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return false;
    // A short write counts as failure, so a truncated text is never parsed.
    const bool written = ::write(fd, hexText.data(), hexText.size()) == static_cast<ssize_t>(hexText.size());
    ::close(fd);
    bool ok = false;
    if (written) {
        ihex_chunk_p chunks = nullptr;
        const int count = read_ihex_chunks(path, &chunks);
        // A negative count means the file could not be read.
        ok = count >= 0;
        for (int i = 0; i < count; ++i) {
            if (chunks[i].baseaddr < 0x800000) // flash; simavr maps EEPROM at 0x810000
                avr_loadcode(impl_->Avr, chunks[i].data, chunks[i].size, chunks[i].baseaddr);
            // Each chunk owns its data, so skipped chunks are freed as well, and the array after
            // them.
            std::free(chunks[i].data);
        }
        std::free(chunks);
    }
    ::unlink(path);
    return ok;
}

bool TSimavr::Step()
{
    avr_t* avr = impl_->Avr;
    if (avr->state == cpu_Done || avr->state == cpu_Crashed)
        return false;
    // A SLEEP with interrupts off ends the program; simavr itself only
    // notices it on the next run after the SLEEP.
    const int state = avr_run(avr);
    if (avr->state == cpu_Sleeping && !avr->sreg[S_I])
        avr->state = cpu_Done;
    // state holds avr_run()'s answer from before the change above. At a SLEEP with interrupts off
    // it is still cpu_Sleeping while avr->state is cpu_Done, so both are tested.
    return state != cpu_Done && state != cpu_Crashed && avr->state != cpu_Done;
}

bool TSimavr::RunUntilSleep(std::uint64_t maxCycles)
{
    // maxCycles is compared with the chip's total count, not with cycles spent in this call. The
    // test comes before each step, so the last instruction may run past the limit.
    while (impl_->Avr->cycle < maxCycles && Step()) {
    }
    return SleptWithInterruptsOff();
}

bool TSimavr::SleptWithInterruptsOff() const { return impl_->Avr->state == cpu_Done; }
bool TSimavr::Crashed() const { return impl_->Avr->state == cpu_Crashed; }

TSimavrState TSimavr::State() const
{
    avr_t* avr = impl_->Avr;
    TSimavrState s;
    s.Cycles = avr->cycle;
    // simavr counts pc in bytes: 0x20 is word 0x10.
    s.Pc = avr->pc / 2;
    // SPL is at 0x5D and SPH at 0x5E: 0x5F and 0x04 give 0x045F.
    s.Sp = static_cast<std::uint16_t>(avr->data[0x5D] | avr->data[0x5E] << 8);
    std::uint8_t sreg = 0;
    for (int i = 0; i < 8; ++i)
        sreg |= static_cast<std::uint8_t>((avr->sreg[i] ? 1 : 0) << i);
    s.Sreg = sreg;
    std::memcpy(s.Regs, avr->data, 32);
    s.Data.assign(avr->data, avr->data + avr->ramend + 1);
    // The flags live outside the data array, so the packed byte is put into the copy to make Data
    // agree with Sreg.
    std::memcpy(s.Data.data() + 0x5F, &sreg, 1);
    return s;
}

std::uint8_t TSimavr::Data(std::uint16_t address) const
{
    if (address == 0x5F)
        return State().Sreg;
    // ramend is the last valid address; beyond it the answer is 0.
    return address <= impl_->Avr->ramend ? impl_->Avr->data[address] : 0;
}

void TSimavr::SetData(std::uint16_t address, std::uint8_t value)
{
    // Stores straight into the array, so no I/O register handler runs.
    if (address <= impl_->Avr->ramend)
        impl_->Avr->data[address] = value;
}

std::vector<std::uint8_t> TSimavr::Eeprom() const
{
    // Given no buffer, simavr points the descriptor at its EEPROM (and
    // answers -1 all the same).
    avr_eeprom_desc_t desc{};
    avr_ioctl(impl_->Avr, AVR_IOCTL_EEPROM_GET, &desc);
    if (!desc.ee)
        return {};
    return {desc.ee, desc.ee + impl_->Avr->e2end + 1};
}

void TSimavr::SetEeprom(std::uint16_t address, const std::vector<std::uint8_t>& bytes)
{
    // All or nothing: with e2end 511, two bytes at 510 fit, while three are dropped whole.
    // Widening the address keeps the sum from wrapping at 16 bits.
    if (std::uint32_t{address} + bytes.size() > impl_->Avr->e2end + 1u)
        return;
    std::vector<std::uint8_t> copy(bytes);
    avr_eeprom_desc_t desc{};
    desc.ee = copy.data();
    desc.offset = address;
    desc.size = static_cast<std::uint32_t>(copy.size());
    avr_ioctl(impl_->Avr, AVR_IOCTL_EEPROM_SET, &desc);
}

std::uint32_t TSimavr::Pc() const { return impl_->Avr->pc / 2; }
std::uint64_t TSimavr::Cycles() const { return impl_->Avr->cycle; }

void TSimavr::SetAdcInput(int channel, std::uint32_t millivolts)
{
    // The references are in millivolts, the same unit as the input raised below.
    impl_->Avr->avcc = 5000;
    impl_->Avr->aref = 5000;
    avr_raise_irq(avr_io_getirq(impl_->Avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0 + channel), millivolts);
}

void TSimavr::SetPin(char port, int bit, bool level)
{
    avr_raise_irq(avr_io_getirq(impl_->Avr, AVR_IOCTL_IOPORT_GETIRQ(port), bit), level ? 1 : 0);
}

#else // no libsimavr: every test that needs it skips

// The type must be complete here for unique_ptr to create and delete it.
struct TSimavr::TImpl {};
bool TSimavr::Available() { return false; }
TSimavr::TSimavr(const std::string&, std::uint32_t) : impl_(std::make_unique<TImpl>()) {}
TSimavr::~TSimavr() = default;
bool TSimavr::Ok() const { return false; }
void TSimavr::LoadFlash(const std::vector<std::uint8_t>&, std::uint32_t) {}
void TSimavr::LoadWords(const std::vector<std::uint16_t>&, std::uint32_t) {}
bool TSimavr::LoadHex(const std::string&) { return false; }
bool TSimavr::Step() { return false; }
bool TSimavr::RunUntilSleep(std::uint64_t) { return false; }
bool TSimavr::SleptWithInterruptsOff() const { return false; }
bool TSimavr::Crashed() const { return false; }
// Data is empty in this state, so it must not be indexed.
TSimavrState TSimavr::State() const { return {}; }
std::uint8_t TSimavr::Data(std::uint16_t) const { return 0; }
void TSimavr::SetData(std::uint16_t, std::uint8_t) {}
std::vector<std::uint8_t> TSimavr::Eeprom() const { return {}; }
void TSimavr::SetEeprom(std::uint16_t, const std::vector<std::uint8_t>&) {}
std::uint32_t TSimavr::Pc() const { return 0; }
std::uint64_t TSimavr::Cycles() const { return 0; }
void TSimavr::SetAdcInput(int, std::uint32_t) {}
void TSimavr::SetPin(char, int, bool) {}

#endif
