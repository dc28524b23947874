// SPDX-License-Identifier: MIT
// Jobs: everything sent on a printer between Printer.Job() and the job's end, whose ID the printer answers once it
// has printed it. A failed wait throws the library's reason; after a torn link, Printer.LastPrintedJob() on the
// reopened printer tells which jobs printed.
using System;
using System.Runtime.ExceptionServices;
using System.Threading.Tasks;

namespace TavroPos
{
    /// <summary>
    /// A job on one printer. End() (or Wait(), or Dispose()) marks its end after what was sent before; Wait()
    /// returns once the printer printed it and throws the reason when it did not.
    /// <code>using (var job = printer.Job()) { printer.Text("Total 12,50"); printer.Cut(); job.Wait(); }</code>
    /// The printer's other calls still run one at a time, but a job is everything sent on the printer until its
    /// end, from any thread.
    /// </summary>
    public sealed class PrintJob : IDisposable
    {
        readonly Printer printer;
        ExceptionDispatchInfo endFailure;

        internal PrintJob(Printer printer) { this.printer = printer; }

        /// <summary>The job's ID, 0 until its end is marked (IDs start at 1).</summary>
        public uint Id { get; private set; }

        /// <summary>True once Wait() proved the job printed; false while it has not, and for a family that has no
        /// job IDs (family 2), whose jobs are proven processed only.</summary>
        public bool Printed { get; private set; }

        /// <summary>True once the end was marked (also when marking it failed).</summary>
        public bool Ended { get; private set; }

        /// <summary>Marks the job's end and returns its ID; a second call returns the same ID (or throws the same
        /// failure).</summary>
        public uint End()
        {
            if (!Ended)
            {
                Ended = true;
                try
                {
                    Id = printer.EndJob();
                }
                catch (Exception e)
                {
                    endFailure = ExceptionDispatchInfo.Capture(e);
                }
            }
            if (endFailure != null) endFailure.Throw();
            return Id;
        }

        /// <summary>Marks the end if not yet, then waits until the printer printed the job; throws the reason when
        /// it did not within timeoutMs: Reason.PaperOut, CoverOpen, Offline (the printer holds the job: Wait again
        /// once it is ready), HungUp or LinkTorn (reopen and ask LastPrintedJob), JobTimeout.</summary>
        public void Wait(int timeoutMs = 30000)
        {
            Printed = printer.WaitJob(End(), timeoutMs);
        }

        public Task WaitAsync(int timeoutMs = 30000) { return Task.Run(() => Wait(timeoutMs)); }

        /// <summary>Marks the end if not yet; a failure is kept for End() and Wait() to throw, never thrown here (a
        /// Dispose during an exception must not hide it).</summary>
        public void Dispose()
        {
            try
            {
                End();
            }
            catch (Exception)
            {
            }
        }
    }

    public sealed partial class Printer
    {
        /// <summary>Starts a job: what is sent on the printer from now on, until its end.</summary>
        public PrintJob Job() { return new PrintJob(this); }

        /// <summary>Runs `body` as a job on the thread pool and waits until the printer printed it.</summary>
        public Task<PrintJob> JobAsync(Action<Printer> body, int timeoutMs = 30000)
        {
            return Task.Run(() =>
            {
                var job = Job();
                body(this);
                job.Wait(timeoutMs);
                return job;
            });
        }

        /// <summary>Awaits `body` as a job, then waits on the thread pool until the printer printed it.</summary>
        public async Task<PrintJob> JobAsync(Func<Printer, Task> body, int timeoutMs = 30000)
        {
            var job = Job();
            await body(this).ConfigureAwait(false);
            await job.WaitAsync(timeoutMs).ConfigureAwait(false);
            return job;
        }

        /// <summary>Marks the end of what was sent so far as a job and returns its ID (PrintJob does this).</summary>
        public uint EndJob()
        {
            var id = new uint[1];
            Call("TavroPos_EndJob", "jobId", h => Native.TavroPos_EndJob(h, id));
            return id[0];
        }

        /// <summary>Waits until the printer printed the job `id` of this connection: true when printed, false when
        /// the family proves processed only (family 2); throws the reason otherwise.</summary>
        public bool WaitJob(uint id, int timeoutMs = 30000)
        {
            string words;
            Call("TavroPos_WaitJob", "jobId timeoutMs", h => Native.TavroPos_WaitJob(h, id, timeoutMs));
            return Native.LastError(out words) != Reason.ProcessedNotPrinted;
        }

        /// <summary>Right after a reopen: the latest job the printer printed before this connection. Every job of the
        /// torn connection after it did not print. Throws Reason.CannotKnow when the printer lost its record (a
        /// power cycle): ask the operator, never guess.</summary>
        public uint LastPrintedJob()
        {
            var id = new uint[1];
            Call("TavroPos_LastPrintedJob", "jobId", h => Native.TavroPos_LastPrintedJob(h, id));
            return id[0];
        }

        public Task<uint> LastPrintedJobAsync() { return Task.Run(() => LastPrintedJob()); }

        /// <summary>The ID of the process's next job (1 unless set), e.g. one past the last a program kept; set
        /// before the first job.</summary>
        public static void SetFirstJobId(uint first)
        {
            if (Native.Loaded(() => Native.TavroPos_SetFirstJobId(first)) != 1)
            {
                string words;
                Reason reason = Native.LastError(out words);
                throw TavroPosErrors.Of(reason, words, "TavroPos_SetFirstJobId", null);
            }
        }
    }
}
