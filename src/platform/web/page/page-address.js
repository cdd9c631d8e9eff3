// The page's address read into the options it hands the program, with the
// ones it leaves out in words. Any address at all is read without an
// exception: a %-escape that does not spell UTF-8, a name such as
// constructor or __proto__, a value of a megabyte. Loaded by the page as a
// script (the global pageAddress) and by node as a module (the fuzzer of
// fuzz/fuzz_page_address.mjs), so it touches neither the page nor the
// program: the program's own check of a value is handed in.
//
//   pageAddress.read(search, hash, checkOption) -> {options, problems}
//
// search and hash are location.search and location.hash; checkOption(name,
// value) is "" when the program takes --name value, else the program's
// words ("--size takes 640x480 or 320x200, not ..."). options has no
// prototype and only the names the page hands on (seconds, start, size,
// frame-times, block), each value at most 1000 characters with no control
// character; problems are sentences, one per part of the address
// left out, each starting with that part as the address wrote it.
"use strict";

var pageAddress = (function() {
  // Handed to the program as its options of the same name.
  var programOptions = ["seconds", "start", "size", "t"];
  // Where the show starts (the later wins; #t= and #scene= over both).
  var startOptions = ["start", "t"];
  // For tests and benchmarks, checked by the page itself.
  var testOptions = new Map([["frame-times", /^1$/], ["block", /^[1-9][0-9]{0,4}$/]]);
  // Longer values are left out unread: no option takes as much, and the
  // program is handed each value on its stack.
  var longestValue = 1000;
  // How much of a long value a sentence quotes.
  var quoted = 80;
  // The query's parts read; any more are left out together, unread.
  var mostParts = 100;

  function isOneOf(list, name) {
    return list.indexOf(name) >= 0;
  }

  // `text` with its %-escapes undone; null when they do not spell UTF-8
  // (a lone %, %E0%A4%A, an escaped lone surrogate).
  function decoded(text) {
    try {
      return decodeURIComponent(text);
    } catch (error) {
      return null;
    }
  }

  // A control character (NUL among them: the program would read a value
  // only up to it).
  var control = /[\u0000-\u001f\u007f]/;

  // `text` as a sentence quotes it: control characters as \xNN, and a
  // long one cut at `quoted` characters so shown, saying how long it is.
  function quote(text) {
    var shown = "";
    for (var i = 0; i < text.length; ++i) {
      var c = text.charAt(i);
      if (control.test(c))
        c = "\\x" + (c.charCodeAt(0) < 16 ? "0" : "") + c.charCodeAt(0).toString(16);
      if (shown.length + c.length > quoted)
        return shown + "\u2026 (" + text.length + " characters)";
      shown += c;
    }
    return shown;
  }

  function badEscapes(what) {
    return what + " is not %-escaped UTF-8 (each % takes two hex digits, and the bytes must spell UTF-8 text)";
  }

  // What is wrong with a value the program would be handed, before it is:
  // too long, or holding a control character; "" otherwise.
  function valueFault(value) {
    if (value.length > longestValue)
      return "the value is " + value.length + " characters long; the page takes at most " + longestValue;
    if (control.test(value))
      return "the value holds a control character";
    return "";
  }

  // The program's answer for `--name value`, in the page's words: `shown`
  // (t, size, #scene, ...) for its --option.
  function programCheck(checkOption, name, value, shown) {
    var said;
    try {
      said = checkOption(name, value);
    } catch (error) {
      return "the program could not check it (" + error + ")";
    }
    if (typeof said !== "string")
      return "the program could not check it (it answered " + typeof said + ")";
    if (!said)
      return "";
    return said.split("--" + name).join(shown);
  }

  // What is wrong with the query's part `name=value` (both decoded); ""
  // when the page takes it.
  function queryProblem(name, value, checkOption) {
    if (isOneOf(programOptions, name) || testOptions.has(name)) {
      var fault = valueFault(value);
      if (fault)
        return fault;
    }
    if (isOneOf(startOptions, name))
      return programCheck(checkOption, "start", value, name);
    if (isOneOf(programOptions, name))
      return programCheck(checkOption, name, value, name);
    if (testOptions.has(name)) {
      var takes = testOptions.get(name);
      return takes.test(value) ? "" : name + " is a test option and takes " + takes.source;
    }
    return "the page takes no option " + quote(name) + " (it takes seconds=S, start=SCENE, t=TIME, size=640x480 or " +
           "320x200, and #t=TIME or #scene=NAME)";
  }

  // The query's `parts`, each {raw, name, value}: name and value decoded
  // (null where they cannot be). A start's + stays a plus (tunnel+10): only
  // %-escapes are undone there, elsewhere also the + of a form's spaces.
  function queryParts(parts) {
    return parts.map(function(part) {
      var equals = part.indexOf("=");
      var rawName = equals < 0 ? part : part.slice(0, equals), rawValue = equals < 0 ? "" : part.slice(equals + 1);
      var name = decoded(rawName.replace(/\+/g, " "));
      var value = null;
      if (name !== null)
        value = decoded(isOneOf(startOptions, name) ? rawValue : rawValue.replace(/\+/g, " "));
      return {raw: part, name: name, value: value};
    });
  }

  function read(search, hash, checkOption) {
    var options = Object.create(null), problems = [];
    search = String(search || "");
    hash = String(hash || "");
    var parts = search.replace(/^\?/, "").split("&").filter(Boolean);
    queryParts(parts.slice(0, mostParts)).forEach(function(part) {
      if (part.name === null) {
        problems.push(quote(part.raw) + " is left out: " + badEscapes("its name") + ".");
        return;
      }
      if (part.value === null) {
        problems.push(quote(part.raw) + " is left out: " + badEscapes("its value") + ".");
        return;
      }
      var problem = queryProblem(part.name, part.value, checkOption);
      if (problem)
        problems.push(quote(part.name + "=" + part.value) + " is left out: " + problem + ".");
      else if (isOneOf(startOptions, part.name))
        options.start = part.value;
      else
        options[part.name] = part.value;
    });
    if (parts.length > mostParts) {
      problems.push("The query's " + (parts.length - mostParts) + " parts after its first " + mostParts +
                    " are left out: the page reads no more.");
    }
    var start = /^#(scene|t)=([^]*)$/.exec(hash);
    if (start) {
      var shown = "#" + start[1], value = decoded(start[2]);
      if (value === null) {
        problems.push(quote(hash) + " is left out: " + badEscapes("the start after " + shown + "=") + ".");
      } else if (valueFault(value)) {
        problems.push(quote(shown + "=" + value) + " is left out: " + valueFault(value) + ".");
      } else {
        var problem = programCheck(checkOption, "start", value, shown);
        if (problem)
          problems.push(quote(shown + "=" + value) + " is left out: " + problem + ".");
        else
          options.start = value;
      }
    } else if (hash && hash !== "#") {
      problems.push(quote(hash) + " is left out: the page's address takes #t=TIME or #scene=NAME after the #.");
    }
    return {options: options, problems: problems};
  }

  return {read: read, startOptions: startOptions, longestValue: longestValue};
})();

if (typeof module === "object" && module && module.exports)
  module.exports = pageAddress;
