// Answers date-time questions from the reference runtime, one line out for each line in.
//   L <year> <month> <day> <hour> <minute> <second> <ms>  local wall time -> "<binary> <utc ticks>"
//   B <binary>                                            decode -> "<kind> <ticks> <binary again>" or "ERR"
//   U <utc ticks>                                         to local -> "<local ticks> <binary>"
// The local zone is whatever TZ names in this process's environment.
using System;

static class DatePeer {
    static string Answer(string[] f) {
        switch (f[0]) {
        case "L": {
            var t = new DateTime(int.Parse(f[1]), int.Parse(f[2]), int.Parse(f[3]), int.Parse(f[4]),
                                 int.Parse(f[5]), int.Parse(f[6]), int.Parse(f[7]), DateTimeKind.Local);
            return t.ToBinary() + " " + t.ToUniversalTime().Ticks;
        }
        case "B": {
            var t = DateTime.FromBinary(long.Parse(f[1]));
            return (int)t.Kind + " " + t.Ticks + " " + t.ToBinary();
        }
        case "U": {
            var t = new DateTime(long.Parse(f[1]), DateTimeKind.Utc).ToLocalTime();
            return t.Ticks + " " + t.ToBinary();
        }
        }
        return "BAD";
    }

    static void Main() {
        string line;
        while ((line = Console.ReadLine()) != null) {
            string answer;
            try {
                answer = Answer(line.Split(' '));
            } catch (ArgumentException) {
                answer = "ERR";
            }
            Console.WriteLine(answer);
        }
    }
}
