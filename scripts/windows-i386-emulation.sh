# 32-bit Linux programs (Wine's 32-bit loader among them) on machines whose kernel cannot run them:
# user-mode emulation through QEMU and binfmt_misc. Sourced by windows-wine-prefix.sh, not run.

VELQUOR_BINFMT_DIR=/proc/sys/fs/binfmt_misc
VELQUOR_BINFMT_NAME=qemu-i386
VELQUOR_QEMU_I386=/usr/bin/qemu-i386-static
# QEMU before 8 ignores MAP_FIXED_NOREPLACE, and 32-bit Wine then stops with "failed to map the
# shared user data"; the release's own QEMU is 7.2, so the emulator comes from its backports suite.
VELQUOR_QEMU_LOWEST_MAJOR=8

# True when a minimal i386 program (it only exits) runs here, natively or through an emulator.
velquor_runs_i386_programs() {
    local program
    program="$(mktemp)"
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' > "$program"
    chmod +x "$program"
    local status=0
    timeout 30 "$program" 2> /dev/null || status=$?
    rm -f "$program"
    return $status
}

# Major version of the installed QEMU i386 emulator, 0 when there is none.
velquor_qemu_i386_major() {
    local version
    version="$("$VELQUOR_QEMU_I386" --version 2> /dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')"
    echo "${version:-0}"
}

# Installs qemu-user-static from the release's backports suite, and nothing else from there.
velquor_install_backports_qemu() {
    local codename
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    if ! apt-cache policy qemu-user-static 2> /dev/null | grep -q -- "$codename-backports"; then
        echo "Adding the $codename-backports suite of the configured Debian archive to apt"
        velquor_write_backports_entries "$codename" /etc/apt/sources.list.d/velquor-backports
        apt-get update -q
    fi
    echo "Installing qemu-user-static from $codename-backports"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -t "$codename-backports" qemu-user-static > /dev/null
}

# Makes binfmt_misc hand 32-bit x86 programs to QEMU. The F flag opens the emulator at
# registration, so it also serves programs in other mount namespaces. An entry that does not make
# a 32-bit program run is taken away again.
velquor_register_i386_binfmt() {
    if [[ ! -e "$VELQUOR_BINFMT_DIR/register" ]]; then
        mount -t binfmt_misc binfmt_misc "$VELQUOR_BINFMT_DIR" 2> /dev/null || {
            echo "ERROR: binfmt_misc is not available: it cannot be mounted at $VELQUOR_BINFMT_DIR"
            return 1
        }
    fi
    local entry="$VELQUOR_BINFMT_DIR/$VELQUOR_BINFMT_NAME"
    if [[ -e "$entry" ]]; then
        echo "ERROR: a binfmt_misc entry $VELQUOR_BINFMT_NAME exists, but 32-bit programs still do not run:"
        cat "$entry"
        return 1
    fi
    # ELF, 32-bit, little-endian, x86 (machine 3); executables and shared objects alike.
    local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf '%s' ":$VELQUOR_BINFMT_NAME:M::$magic:$mask:$VELQUOR_QEMU_I386:F" > "$VELQUOR_BINFMT_DIR/register" || {
        echo "ERROR: the binfmt_misc entry for 32-bit x86 programs could not be registered"
        return 1
    }
    if ! velquor_runs_i386_programs; then
        echo -1 > "$entry"
        echo "ERROR: 32-bit programs do not run through $VELQUOR_QEMU_I386; the binfmt_misc entry was removed"
        return 1
    fi
    echo "32-bit x86 programs run through $VELQUOR_QEMU_I386 ($(velquor_qemu_i386_major).x)"
}

# Where the kernel cannot run 32-bit programs, sets up the emulation; where it can, does nothing.
velquor_ensure_i386_programs_run() {
    velquor_runs_i386_programs && return 0
    echo "This kernel cannot run 32-bit programs: setting up user-mode emulation with QEMU"
    if (($(velquor_qemu_i386_major) < VELQUOR_QEMU_LOWEST_MAJOR)); then
        velquor_install_backports_qemu || {
            echo "ERROR: qemu-user-static could not be installed from the backports suite"
            return 1
        }
        if (($(velquor_qemu_i386_major) < VELQUOR_QEMU_LOWEST_MAJOR)); then
            echo "ERROR: $VELQUOR_QEMU_I386 is missing or older than QEMU $VELQUOR_QEMU_LOWEST_MAJOR"
            return 1
        fi
    fi
    velquor_register_i386_binfmt
}
