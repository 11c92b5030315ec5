# Shared part of the stand-in CryptoPro tools (sourced, not run).
#
# Environment:
#   VN_CP_PKI       store made by make-pki (required for listings and signing)
#   VN_CP_LOG       every run appends one line: the program path and its
#                   arguments, separated by tabs
#   VN_CP_LANG      en (default) or ru: wording of listings and messages
#   VN_CP_ENCODING  utf8 (default), cp866 or cp1251: bytes of all output
#   VN_CP_LISTING   certmgr -list: normal (default), empty, blank-first,
#                   error (message on stderr, exit 1), error-silent (exit 1)
#   VN_CP_NOKEY     certificate id listed without a private key
#   VN_CP_LIST_DELAY  certmgr -list answers only after this many seconds, as
#                   one waiting for a slow key reader does
#   VN_CP_HELP      hang: help and usage runs never end
#   VN_CP_USAGE     csptest usage: full (default), my-thumbprint, name, bare
#   VN_CP_SIGN      ok (default), flip (attached<->detached), nocerts, ber,
#                   other (signed with the "twin" certificate), garbage,
#                   data (CMS, but plain data), nosigner (signed data with
#                   the certificate and no signer), empty (an empty file),
#                   fifo (a FIFO where the file belongs),
#                   none (no file; prints VN_CP_MESSAGE), rename:NAME, hang
#   VN_CP_MESSAGE   text printed by VN_CP_SIGN=none; VN_CP_MESSAGE_STREAM=err
#                   sends it to standard error
set -uo pipefail

standin_log() {
  [[ -n ${VN_CP_LOG:-} ]] || return 0
  local IFS=$'\t'
  printf '%s\n' "$0${*:+$'\t'}$*" >> "$VN_CP_LOG"
}

# Prints UTF-8 text from stdin in the configured encoding.
emit() {
  case ${VN_CP_ENCODING:-utf8} in
    cp866) iconv -f UTF-8 -t CP866 ;;
    cp1251) iconv -f UTF-8 -t CP1251 ;;
    *) cat ;;
  esac
}

say() { printf '%s\n' "$1" | emit; }
say_err() { printf '%s\n' "$1" | emit >&2; }

russian() { [[ ${VN_CP_LANG:-en} == ru ]]; }

pki() { printf '%s' "${VN_CP_PKI:?VN_CP_PKI is not set}"; }

store_ids() { cat "$(pki)/store"; }

thumbprint_of() { cat "$(pki)/certs/$1.thumbprint"; }

# Certificate id with this SHA-1 thumbprint (any case), or nothing.
id_by_thumbprint() {
  local want=${1^^} id
  for id in $(store_ids); do
    [[ $(thumbprint_of "$id") == "$want" ]] && { printf '%s' "$id"; return 0; }
  done
  return 1
}

# First certificate id in store order whose common name is exactly this.
id_by_name() {
  local id
  for id in $(store_ids); do
    [[ $(cat "$(pki)/certs/$id.cn") == "$1" ]] && { printf '%s' "$id"; return 0; }
  done
  return 1
}

hang_forever() { exec sleep 100000; }

# The real tools are run with the signing work folder (the folder of the
# data file) as their current folder; anything else is a fault of the caller.
require_work_folder() {
  local data=$1
  [[ $(pwd -P) == "$(cd "$(dirname "$data")" && pwd -P)" ]] && return 0
  say_err "Not run in the work folder: current folder $(pwd), data in $(dirname "$data")"
  exit 2
}

# sign_file ID IN OUT attached|detached WITH_CERTS(yes|no) der|ber
# Makes real CMS signed data with OpenSSL's gost engine (GOST R 34.10-2012
# key, GOST R 34.11-2012 digest), shaped by VN_CP_SIGN.
sign_file() {
  local id=$1 in=$2 out=$3 mode=$4 certs=$5 form=$6
  local scenario=${VN_CP_SIGN:-ok}
  case $scenario in
    flip) [[ $mode == attached ]] && mode=detached || mode=attached ;;
    nocerts) certs=no ;;
    ber) form=ber ;;
    other) id=twin ;;
    garbage) printf 'this is not a signature' > "$out"; return 0 ;;
    data) openssl cms -data_create -binary -in "$in" -outform DER -out "$out"; return ;;
    nosigner) openssl crl2pkcs7 -nocrl -certfile "$(pki)/certs/$id.pem" -outform DER -out "$out"; return ;;
    empty) : > "$out"; return 0 ;;
    fifo) mkfifo "$out"; return ;;
    rename:*) out="$(dirname "$out")/${scenario#rename:}" ;;
  esac
  local args=(cms -engine gost -sign -binary -md md_gost12_256 -in "$in" -signer "$(pki)/certs/$id.pem"
    -inkey "$(pki)/certs/$id.key" -outform DER -out "$out")
  [[ $mode == attached ]] && args+=(-nodetach)
  [[ $certs == no ]] && args+=(-nocerts)
  local errors
  errors=$(openssl "${args[@]}" 2>&1 >/dev/null) || { printf '%s\n' "$errors" >&2; return 1; }
  [[ $form == ber ]] && to_indefinite_length "$out"
  return 0
}

# Rewrites the outer SEQUENCE of a DER file with an indefinite length (BER).
to_indefinite_length() {
  local file=$1 len_byte header
  len_byte=$(od -An -tu1 -j1 -N1 "$file" | tr -d ' ')
  header=2
  ((len_byte > 128)) && header=$((2 + len_byte - 128))
  { printf '\x30\x80'; tail -c +$((header + 1)) "$file"; printf '\x00\x00'; } > "$file.ber"
  mv "$file.ber" "$file"
}

# Handles the scenarios in which a signing run makes no file.
# Returns 0 when signing should go on.
signing_preamble() {
  case ${VN_CP_SIGN:-ok} in
    hang) hang_forever ;;
    none)
      if [[ ${VN_CP_MESSAGE_STREAM:-out} == err ]]; then say_err "${VN_CP_MESSAGE:-}"; else say "${VN_CP_MESSAGE:-}"; fi
      exit 1 ;;
  esac
}

not_found() {
  if russian; then say "Ошибка: сертификат не найден. Код ошибки: 0x8009200b"
  else say "Error: Cannot find the certificate. ErrorCode: 0x8009200b"; fi
  exit 1
}

bad_command_line() {
  say_err "Unknown or malformed command line: $*"
  exit 2
}
